/*
 * Reads and writes one generic credential per name. Both methods build the target with
 * targetName(), so read() finds what write() stored under the same name. read() copies the blob
 * before it frees the memory the system allocated.
 */
#include "host/platform/windows/credential_store.h"

#include <windows.h>

#include <wincred.h>

namespace quorlin::host::windows {

std::string CredentialStore::read(std::wstring_view name) const
{
    if (name.empty())
        return {};
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(name).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return {};
    std::string secret;
    // An empty secret is written as a null blob of size zero, so it reads back as "", the same as
    // a missing one.
    if (credential->CredentialBlob && credential->CredentialBlobSize > 0)
        secret.assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    CredFree(credential);
    return secret;
}

bool CredentialStore::write(std::wstring_view name, std::string_view secret) const
{
    // Windows refuses larger blobs; checking here gives the same answer everywhere.
    if (name.empty() || secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE)
        return false;
    // The structure takes non-const pointers, so the texts are copied into local strings that live
    // until the call returns.
    std::wstring target = targetName(name);
    std::wstring userName = L"Quorlin";
    std::string blob(secret);
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.empty() ? nullptr : reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) != FALSE;
}

} // namespace quorlin::host::windows
