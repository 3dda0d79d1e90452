#pragma once

#include <string>

// Secrets in the Secret Service (GNOME Keyring, KWallet) through libsecret.
namespace quorlin::host::secret_service {

// The value stored under `name`, or "" when there is none or the service fails.
std::string lookup(const std::string& name);

// Stores the bytes of `value` under `name` in the default collection, replacing an
// earlier item of that name. False when the service refuses or cannot be reached.
bool store(const std::string& name, const std::string& value);

} // namespace quorlin::host::secret_service
