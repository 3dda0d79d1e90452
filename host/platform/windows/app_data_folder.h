#pragma once

#include <string>
#include <string_view>

namespace quorlin::host::windows {

// The user's roaming application data folder followed by `\<name>` (for example
// C:\Users\Name\AppData\Roaming\Quorlin), created when missing. Falls back to %APPDATA%
// when the known folder is unavailable. A folder that cannot be created still has its
// path returned: the caller's file operations then report the problem.
std::wstring applicationDataFolder(std::wstring_view name);

} // namespace quorlin::host::windows
