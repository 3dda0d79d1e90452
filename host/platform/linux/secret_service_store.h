#pragma once

#include <functional>
#include <string>

struct _GCancellable;

namespace quorlin::host {

// Secrets in the Secret Service (GNOME Keyring, KWallet) through libsecret's
// asynchronous calls, so that a keyring waiting for the user to unlock it, or a service
// that hangs, never holds up the calling thread. The calls run on that thread's GLib
// main context and report there: on the main thread Qt's event loop dispatches it.
class SecretServiceStore {
public:
    SecretServiceStore();
    // Cancels the calls still running; they then report failure, if their context runs again.
    ~SecretServiceStore();
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    // Calls `done` with the value stored under `name`, or "" when there is none or the
    // service fails.
    void lookup(const std::string& name, std::function<void(std::string)> done);

    // Stores the bytes of `value` under `name` in the default collection, replacing an
    // earlier item of that name, and calls `done` with true when stored, false when the
    // service refuses, cannot be reached or the call is cancelled.
    void store(const std::string& name, const std::string& value, std::function<void(bool)> done);

private:
    _GCancellable* cancellable_;
};

} // namespace quorlin::host
