/*
 * Asks the server for its sink inputs under the connection's lock, and reduces them to programs in
 * the reply callback while the caller waits.
 */
#include "host/audio/linux/pulse_programs.h"

#include <unistd.h>

#include <algorithm>

#include "host/audio/linux/pulse_program_identity.h"

namespace quorlin::host::audio::pulse {

std::optional<std::vector<AudioProgram>> PulseProgramList::listPrograms()
{
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    if (!context)
        return std::vector<AudioProgram>{};
    // Lives on this stack frame and is filled through the callback's data pointer, so the request
    // must not outlive the await below.
    struct Listing {
        std::string ownProcessId = std::to_string(getpid());
        std::vector<AudioProgram> programs;
    } listing;
    const bool listed = connection_.await(pa_context_get_sink_input_info_list(
        context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* result = static_cast<Listing*>(data);
            if (eol != 0 || !info)
                return;
            const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            // Compared as text; a stream that gives no process id is kept.
            if (pid && result->ownProcessId == pid)
                return;
            AudioProgram program{programIdentity(info->proplist), programName(info->proplist),
                                 programIcon(info->proplist)};
            if (program.id.empty())
                return;
            // The first stream of an identity supplies the name and icon: two streams of one
            // binary titled "A" and "B" give one entry, "A".
            const bool known = std::any_of(result->programs.begin(), result->programs.end(),
                                           [&](const AudioProgram& other) { return other.id == program.id; });
            if (!known)
                result->programs.push_back(std::move(program));
        },
        &listing));
    // A partly filled listing is dropped.
    if (!listed)
        return std::vector<AudioProgram>{};
    return listing.programs;
}

} // namespace quorlin::host::audio::pulse
