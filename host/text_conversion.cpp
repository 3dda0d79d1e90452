#include "host/text_conversion.h"

#include <cstdint>

namespace quorlin::host {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is invalid
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t validSequenceLength(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0; // overlong
        if (lead == 0xED && byte(1) >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && byte(1) >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string toSystemText(std::string_view utf8)
{
    utf8 = utf8.substr(0, utf8.find('\0'));
    std::string result;
    result.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto length = validSequenceLength(utf8);
        if (length == 0) {
            result += replacementCharacter;
            utf8.remove_prefix(1);
        } else {
            result += utf8.substr(0, length);
            utf8.remove_prefix(length);
        }
    }
    return result;
}

} // namespace quorlin::host
