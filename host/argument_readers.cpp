/*
 * Reads typed values out of a request's argument map. The readers share one lookup that gives a
 * null pointer for whatever does not fit, and each turns that into its own fallback. Numbers are
 * then brought into range by clamping instead of being rejected.
 */
#include "host/argument_readers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorlin::host {

namespace {

// The kind must match exactly; nothing is converted. The pointer leads into `arguments` and is
// valid only as long as that value is alive and unchanged.
template <typename T>
const T* find(const channel::Value& arguments, const std::string& key)
{
    const auto* map = arguments.as<channel::ValueMap>();
    if (!map)
        return nullptr;
    const auto it = map->find(key);
    return it == map->end() ? nullptr : it->second.as<T>();
}

} // namespace

std::string readText(const channel::Value& arguments, const std::string& key)
{
    const auto* text = find<std::string>(arguments, key);
    return text ? *text : std::string();
}

bool readFlag(const channel::Value& arguments, const std::string& key)
{
    const auto* flag = find<bool>(arguments, key);
    return flag && *flag;
}

double readNumber(const channel::Value& arguments, const std::string& key, double fallback)
{
    // The lookup does not convert between kinds, so each numeric kind is tried in turn.
    if (const auto* v = find<std::int32_t>(arguments, key))
        return *v;
    if (const auto* v = find<std::int64_t>(arguments, key))
        return static_cast<double>(*v);
    if (const auto* v = find<double>(arguments, key))
        return *v;
    return fallback;
}

// Returns a reference into `arguments`, or to a shared empty array, so the caller must keep
// `arguments` alive while using the bytes.
const channel::Bytes& readBytes(const channel::Value& arguments, const std::string& key)
{
    static const channel::Bytes empty;
    const auto* bytes = find<channel::Bytes>(arguments, key);
    return bytes ? *bytes : empty;
}

float readVolume(const channel::Value& arguments, const std::string& key, double fallback)
{
    double volume = readNumber(arguments, key, fallback);
    // Checked first because std::clamp passes a NaN through. The fallback is clamped like a number
    // that was read.
    if (std::isnan(volume))
        volume = fallback;
    return static_cast<float>(std::clamp(volume, 0.0, 1.0));
}

std::int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Clamped before the cast, since casting an out-of-range double is undefined: -2.9 gives -2
    // and 3e9 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), lowest, highest));
}

} // namespace quorlin::host
