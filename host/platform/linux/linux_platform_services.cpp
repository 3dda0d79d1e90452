/*
 * Implements the platform services by joining the configuration folder with the helpers for
 * autostart, secrets and addresses. The data folder and the autostart entry both start from
 * configHome(), so a changed environment moves them together. Secret calls with an empty name are
 * answered before they return; the others go to the secret store, which reports later through the
 * callback.
 */
#include "host/platform/linux/linux_platform_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "host/platform/linux/autostart_entry.h"
#include "host/platform/linux/desktop_url_opener.h"

namespace quorlin::host {

namespace fs = std::filesystem;

LinuxPlatformServices::LinuxPlatformServices(fs::path programPath) : programPath_(std::move(programPath)) {}

fs::path LinuxPlatformServices::runningProgramPath()
{
    std::error_code error;
    // This link names the running executable. On an error the path is empty, which later makes
    // enabling autostart return false.
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

fs::path LinuxPlatformServices::configHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config";
    // Reached when HOME is unset or empty: the password database may still know the user's folder.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return fs::path(user->pw_dir) / ".config";
    return fs::path("/tmp");
}

std::string LinuxPlatformServices::appDataDirectory()
{
    const auto folder = configHome() / "Quorlin";
    std::error_code ignored; // a folder that cannot be created still has its path returned
    fs::create_directories(folder, ignored);
    return folder.string();
}

void LinuxPlatformServices::readSecret(const std::string& name, std::function<void(std::string)> done)
{
    if (name.empty())
        done({});
    else
        secrets_.lookup(name, std::move(done));
}

void LinuxPlatformServices::writeSecret(const std::string& name, const std::string& value,
                                        std::function<void(bool)> done)
{
    if (name.empty())
        done(false);
    else
        secrets_.store(name, value, std::move(done));
}

bool LinuxPlatformServices::setRunAtStartup(bool enabled)
{
    const auto entry = configHome() / "autostart" / "quorlin.desktop";
    // Removal does not use the program path, so autostart can be turned off even when that path is
    // unknown.
    if (!enabled)
        return autostart::remove(entry);
    return !programPath_.empty() && autostart::write(entry, programPath_);
}

void LinuxPlatformServices::openUrl(const std::string& url)
{
    openWithDesktop(url);
}

std::unique_ptr<PlatformServices> createPlatformServices()
{
    return std::make_unique<LinuxPlatformServices>();
}

} // namespace quorlin::host
