/*
 * Turns a stream's property list into the strings that identify and present its program; identity
 * and name read the same two properties in opposite order, each falling back on the other.
 */
#include "host/audio/linux/pulse_program_identity.h"

namespace quorlin::host::audio::pulse {

namespace {

std::string property(const pa_proplist* properties, const char* key)
{
    // A null list and a missing key both give "", which the fallbacks below test for.
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? std::string(value) : std::string();
}

} // namespace

std::string programIdentity(const pa_proplist* properties)
{
    std::string binary = property(properties, PA_PROP_APPLICATION_PROCESS_BINARY);
    return binary.empty() ? property(properties, PA_PROP_APPLICATION_NAME) : binary;
}

std::string programName(const pa_proplist* properties)
{
    std::string name = property(properties, PA_PROP_APPLICATION_NAME);
    return name.empty() ? property(properties, PA_PROP_APPLICATION_PROCESS_BINARY) : name;
}

std::string programIcon(const pa_proplist* properties)
{
    return property(properties, PA_PROP_APPLICATION_ICON_NAME);
}

} // namespace quorlin::host::audio::pulse
