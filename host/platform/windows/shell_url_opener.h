#pragma once

#include <string>

namespace quorlin::host::windows {

// Hands the address to the shell with the verb "open" (the user's browser for web
// addresses). What the shell reports is not checked: there is nothing the program could
// do about a browser that does not start.
void openWithShell(const std::wstring& address);

} // namespace quorlin::host::windows
