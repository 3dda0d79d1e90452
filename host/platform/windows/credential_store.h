#pragma once

#include <string>
#include <string_view>

namespace quorlin::host::windows {

// Secrets as generic credentials of the Windows Credential Manager, one per name, kept
// for this user on this machine: target "<prefix><name>", user name "Quorlin", and the
// secret's UTF-8 bytes exactly as given as the credential blob. The prefix is
// "Quorlin/" in the program; tests choose their own so they never touch its entries.
class CredentialStore {
public:
    explicit CredentialStore(std::wstring targetPrefix = L"Quorlin/") : targetPrefix_(std::move(targetPrefix)) {}

    // The secret stored under `name`; "" when the name is empty, nothing is stored or the
    // read fails.
    std::string read(std::wstring_view name) const;

    // Stores (or replaces) the secret. False when the name is empty, the secret is longer
    // than a credential may hold, or the Credential Manager refused.
    bool write(std::wstring_view name, std::string_view secret) const;

    std::wstring targetName(std::wstring_view name) const { return targetPrefix_ + std::wstring(name); }

private:
    std::wstring targetPrefix_;
};

} // namespace quorlin::host::windows
