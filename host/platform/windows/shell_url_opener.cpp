/*
 * The shell opens programs and files as well as web addresses, so the caller must check the
 * address first.
 */
#include "host/platform/windows/shell_url_opener.h"

#include <windows.h>

#include <shellapi.h>

namespace quorlin::host::windows {

void openWithShell(const std::wstring& address)
{
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace quorlin::host::windows
