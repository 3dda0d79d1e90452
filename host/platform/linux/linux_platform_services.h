#pragma once

#include <filesystem>
#include <string>

#include "host/platform/linux/secret_service_store.h"
#include "host/platform_services.h"

namespace quorlin::host {

// Linux equivalents of the platform services:
// - the folder: $XDG_CONFIG_HOME/Quorlin (~/.config/Quorlin when unset);
// - secrets: Secret Service items labelled "Quorlin/<name>" with the attributes
//   application = "Quorlin" and name = <name>;
// - start with the session: $XDG_CONFIG_HOME/autostart/quorlin.desktop;
// - web addresses: the desktop's URL handler.
class LinuxPlatformServices final : public PlatformServices {
public:
    // `programPath` is the program the autostart entry starts (the running one by default).
    explicit LinuxPlatformServices(std::filesystem::path programPath = runningProgramPath());

    std::string appDataDirectory() override;
    void readSecret(const std::string& name, std::function<void(std::string)> done) override;
    void writeSecret(const std::string& name, const std::string& value, std::function<void(bool)> done) override;
    bool setRunAtStartup(bool enabled) override;
    void openUrl(const std::string& url) override;

    static std::filesystem::path runningProgramPath();
    // $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config; read anew each time.
    static std::filesystem::path configHome();

private:
    std::filesystem::path programPath_;
    SecretServiceStore secrets_;
};

} // namespace quorlin::host
