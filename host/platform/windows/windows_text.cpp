/*
 * Converts between the two encodings with a pair of system calls: the first gets no buffer and
 * returns the size needed, the second fills a string of that size. Empty text returns early
 * because the calls reject a length of zero, and text too long for an int length also gives "".
 */
#include "host/platform/windows/windows_text.h"

#include <windows.h>

#include <limits>

namespace quorlin::host::windows {

std::wstring toUtf16(std::string_view utf8)
{
    // Without a null byte find() returns npos and the whole text is kept; "ab", a null byte and
    // "cd" give "ab".
    utf8 = utf8.substr(0, utf8.find('\0'));
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int length = static_cast<int>(utf8.size());
    // No flags: invalid sequences are replaced rather than failing the whole text.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, result.data(), units);
    return result;
}

std::string toUtf8(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int length = static_cast<int>(utf16.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace quorlin::host::windows
