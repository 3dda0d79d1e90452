// credential_tool: the Credential Manager of a Wine prefix as the program's tests see it,
// through CredReadW/CredWriteW of their own. The value always comes on standard input, so
// that no key shows on a command line, and none is ever printed.
//
//   credential_tool check TARGET   prints "match", "mismatch" or "absent"; exit code 0 on a match
//   credential_tool store TARGET   stores a generic credential; prints "stored"
//
// Exit code 2: bad arguments or a failed call.

#include <windows.h>

#include <wincred.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::wstring wide(std::string_view utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

std::string standardInput()
{
    std::string value{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

int check(const std::wstring& target, const std::string& expected)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        std::puts("absent");
        return 1;
    }
    const std::string_view stored(reinterpret_cast<const char*>(credential->CredentialBlob),
                                  credential->CredentialBlobSize);
    const bool same = stored == expected;
    CredFree(credential);
    std::puts(same ? "match" : "mismatch");
    return same ? 0 : 1;
}

int store(std::wstring target, std::string value)
{
    std::wstring user = L"Quorlin";
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(value.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(value.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) {
        std::fprintf(stderr, "credential_tool: CredWriteW failed with error %lu\n", GetLastError());
        return 2;
    }
    std::puts("stored");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc == 3 ? argv[1] : "";
    if (command != "check" && command != "store") {
        std::fputs("usage: credential_tool check|store TARGET  (the value on standard input)\n", stderr);
        return 2;
    }
    const std::wstring target = wide(argv[2]);
    return command == "check" ? check(target, standardInput()) : store(target, standardInput());
}
