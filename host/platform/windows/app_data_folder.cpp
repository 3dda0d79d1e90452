/*
 * Asks the shell for the roaming folder, turns to the environment when that fails, then appends
 * the name and tries to create that last level of the path.
 */
#include "host/platform/windows/app_data_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace quorlin::host::windows {

namespace {

std::wstring roamingAppDataFolder()
{
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path))) {
        std::wstring folder(path);
        CoTaskMemFree(path);
        return folder;
    }
    CoTaskMemFree(path); // null, or whatever a failing call left behind
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    // A value that does not fit makes the call return the size it needs, which is above MAX_PATH,
    // so it is treated like a missing one.
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

} // namespace

std::wstring applicationDataFolder(std::wstring_view name)
{
    std::wstring folder = roamingAppDataFolder();
    folder += L'\\';
    folder += name;
    CreateDirectoryW(folder.c_str(), nullptr); // an existing folder is the normal case
    return folder;
}

} // namespace quorlin::host::windows
