/*
 * Passes each platform service on to one Windows helper, converting names and addresses to UTF-16
 * on the way in and the folder path to UTF-8 on the way out. The secret callbacks run inside the
 * call, on the caller's thread, so a caller must be ready for its answer before the method
 * returns.
 */
#include "host/platform/windows/windows_platform_services.h"

#include "host/platform/windows/app_data_folder.h"
#include "host/platform/windows/shell_url_opener.h"
#include "host/platform/windows/windows_text.h"
#include "host/url_policy.h"

namespace quorlin::host {

namespace windows {

// Each initializer moves a different field out of `locations`. A null opener is replaced by the
// real shell call, so openInShell_ is not left empty and openUrl() can call it without a test.
WindowsPlatformServices::WindowsPlatformServices(ServiceLocations locations, ShellOpener openInShell)
    : appFolderName_(std::move(locations.appFolderName)), credentials_(std::move(locations.credentialPrefix)),
      startup_(std::move(locations.runKeyPath), std::move(locations.runValueName), std::move(locations.programPath)),
      openInShell_(openInShell ? std::move(openInShell) : ShellOpener(&openWithShell))
{
}

std::string WindowsPlatformServices::appDataDirectory()
{
    return toUtf8(applicationDataFolder(appFolderName_));
}

void WindowsPlatformServices::readSecret(const std::string& name, std::function<void(std::string)> done)
{
    done(credentials_.read(toUtf16(name)));
}

void WindowsPlatformServices::writeSecret(const std::string& name, const std::string& value,
                                          std::function<void(bool)> done)
{
    // Only the name is converted; the value goes in as the bytes given, and readSecret() hands
    // back those same bytes.
    done(credentials_.write(toUtf16(name), value));
}

bool WindowsPlatformServices::setRunAtStartup(bool enabled)
{
    return startup_.set(enabled);
}

void WindowsPlatformServices::openUrl(const std::string& url)
{
    // The request handler refuses everything else already; the shell would also start
    // programs and open local files, so this stays true on its own.
    if (isOpenableWebAddress(url))
        openInShell_(toUtf16(url));
}

} // namespace windows

std::unique_ptr<PlatformServices> createPlatformServices()
{
    return std::make_unique<windows::WindowsPlatformServices>();
}

} // namespace quorlin::host
