#pragma once

#include <string>

namespace quorlin::host::windows {

// The per-user entry that starts the program when the user signs in: a REG_SZ value
// under HKEY_CURRENT_USER holding the program's full path in double quotes (so a path
// with spaces starts the right file), without arguments. The program uses
// Software\Microsoft\Windows\CurrentVersion\Run and the value "Quorlin"; tests choose
// their own key.
class StartupEntry {
public:
    static constexpr const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    StartupEntry(std::wstring keyPath, std::wstring valueName, std::wstring programPath)
        : keyPath_(std::move(keyPath)), valueName_(std::move(valueName)), programPath_(std::move(programPath))
    {
    }

    // Writes (true) or deletes (false) the value. True when the registry now matches:
    // deleting a value or key that does not exist is true. Writing fails when the key
    // cannot be opened or created, or the program path is missing or 260 units or longer.
    bool set(bool enabled) const;

    // The running program's full path; "" when it cannot be read or was cut at 260 units.
    static std::wstring runningProgramPath();

private:
    std::wstring keyPath_;
    std::wstring valueName_;
    std::wstring programPath_;
};

} // namespace quorlin::host::windows
