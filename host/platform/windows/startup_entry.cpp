/*
 * Keeps the quoted program path as a registry value of the current user. set() checks the path and
 * leaves the registry work to two helpers, which ask only for the right to set values and close
 * the key before they report.
 */
#include "host/platform/windows/startup_entry.h"

#include <windows.h>

namespace quorlin::host::windows {

namespace {

bool writeValue(const std::wstring& keyPath, const std::wstring& valueName, const std::wstring& data)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The size is in bytes, not characters: a text of 10 characters gives (10 + 1) * 2 = 22.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)); // with the terminating null
    const LSTATUS status =
        RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool deleteValue(const std::wstring& keyPath, const std::wstring& valueName)
{
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    if (opened != ERROR_SUCCESS)
        return false;
    const LSTATUS deleted = RegDeleteValueW(key, valueName.c_str());
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

} // namespace

bool StartupEntry::set(bool enabled) const
{
    // Deleting comes before the path check, so the entry can be removed even when the program path
    // is unknown.
    if (!enabled)
        return deleteValue(keyPath_, valueName_);
    if (programPath_.empty() || programPath_.size() >= MAX_PATH)
        return false;
    return writeValue(keyPath_, valueName_, L'"' + programPath_ + L'"');
}

std::wstring StartupEntry::runningProgramPath()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut and the buffer size returned, so a length of 260 means an
    // incomplete path.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(buffer, length);
}

} // namespace quorlin::host::windows
