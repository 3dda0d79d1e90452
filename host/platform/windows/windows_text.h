#pragma once

#include <string>
#include <string_view>

namespace quorlin::host::windows {

// UTF-8 from the channel to the UTF-16 of Windows' wide calls: the text ends at its first
// null byte, invalid sequences become U+FFFD, and "" stays "".
std::wstring toUtf16(std::string_view utf8);

// UTF-16 from Windows to the channel's UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string toUtf8(std::wstring_view utf16);

} // namespace quorlin::host::windows
