#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorlin::host {

// The operating system's small services behind the platform channel. One
// implementation per OS (host/platform/<os>/). All calls run on the main thread and
// report failure as false or an empty result; the request handler turns that into
// the channel's error codes. Texts are UTF-8 (on Windows converted at the OS boundary).
//
// The secret store may take its time (a keyring waiting for the user to unlock it), so
// the secret calls report through `done`, exactly once and on the main thread: before
// they return or later. Calls still running when the services go away end as failures.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // The folder that holds the application's own files; created when missing.
    // Computed anew for every call.
    virtual std::string appDataDirectory() = 0;

    // The secret stored under `name`, or "" when there is none or it cannot be read.
    virtual void readSecret(const std::string& name, std::function<void(std::string)> done) = 0;

    // Stores `value` (bytes exactly as given) under `name`, replacing an earlier one.
    // False when the name is empty or the secret store refused.
    virtual void writeSecret(const std::string& name, const std::string& value, std::function<void(bool)> done) = 0;

    // Adds (true) or removes (false) the entry that starts the program with the
    // user's session. True when the system now matches; removing a missing entry is true.
    virtual bool setRunAtStartup(bool enabled) = 0;

    // Hands an http or https address to the desktop's handler; the outcome is not reported.
    virtual void openUrl(const std::string& url) = 0;
};

// The services of the operating system the program is built for: defined once in each
// host/platform/<os>/ folder, of which the build compiles one.
std::unique_ptr<PlatformServices> createPlatformServices();

} // namespace quorlin::host
