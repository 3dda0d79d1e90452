#pragma once

#include <functional>
#include <string>

#include "host/platform/windows/credential_store.h"
#include "host/platform/windows/startup_entry.h"
#include "host/platform_services.h"

namespace quorlin::host::windows {

// Where the services keep their things. The defaults are the program's; tests pass their
// own so they never touch the program's credentials or start-up entry.
struct ServiceLocations {
    std::wstring appFolderName = L"Quorlin";
    std::wstring credentialPrefix = L"Quorlin/";
    std::wstring runKeyPath = StartupEntry::runKey;
    std::wstring runValueName = L"Quorlin";
    std::wstring programPath = StartupEntry::runningProgramPath();
};

// The Windows platform services: the roaming application data folder, secrets in the
// Credential Manager, the Run key and the shell. Texts arrive as UTF-8 and cross into
// UTF-16 here. Secret calls answer before they return.
class WindowsPlatformServices final : public PlatformServices {
public:
    using ShellOpener = std::function<void(const std::wstring&)>;

    explicit WindowsPlatformServices(ServiceLocations locations = {}, ShellOpener openInShell = nullptr);

    std::string appDataDirectory() override;
    void readSecret(const std::string& name, std::function<void(std::string)> done) override;
    void writeSecret(const std::string& name, const std::string& value, std::function<void(bool)> done) override;
    bool setRunAtStartup(bool enabled) override;
    void openUrl(const std::string& url) override;

private:
    std::wstring appFolderName_;
    CredentialStore credentials_;
    StartupEntry startup_;
    ShellOpener openInShell_;
};

} // namespace quorlin::host::windows
