// The Windows services against the real Credential Manager, registry and known folders
// (under Wine: its implementations in a private prefix). Every credential and registry
// key here is the test's own, removed afterwards.
#include <windows.h>

#include <wincred.h>

#include <gmock/gmock.h>

#include "host/platform/windows/windows_platform_services.h"
#include "host/platform/windows/windows_text.h"

namespace quorlin::host::windows {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

const std::string persianValue = "\xDA\xA9\xD9\x84\xDB\x8C\xD8\xAF\xE2\x80\x8C\xD9\x87\xD8\xA7 +/=&%"; // with U+200C

class WindowsPlatformServicesTest : public testing::Test {
protected:
    WindowsPlatformServicesTest()
    {
        // The process id in every name keeps parallel runs apart and keeps the test away from real
        // credentials and the real Run key.
        locations_.credentialPrefix = L"QuorlinTest-" + std::to_wstring(GetCurrentProcessId()) + L"/";
        locations_.runKeyPath = L"Software\\QuorlinTest-" + std::to_wstring(GetCurrentProcessId()) + L"\\Run";
        locations_.programPath = L"C:\\Program Files\\Quorlin Test\\Quorlin.exe";
    }

    ~WindowsPlatformServicesTest() override
    {
        // A test that stores a secret under another name must add it here, or the credential stays
        // behind. Deleting one that was never written just fails, and the result is ignored.
        for (const auto* name : {L"google_cloud_api_key", L"empty", L"long"})
            CredDeleteW((locations_.credentialPrefix + name).c_str(), CRED_TYPE_GENERIC, 0);
        // Deletes the parent of the Run key as well, so no empty key is left over.
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\QuorlinTest-" + std::to_wstring(GetCurrentProcessId())).c_str());
    }

    WindowsPlatformServices services(WindowsPlatformServices::ShellOpener opener = nullptr)
    {
        // The locations are passed at each call, so a test that edits locations_ must do so before
        // calling this to have the change take effect.
        return WindowsPlatformServices(locations_, std::move(opener));
    }

    std::string read(PlatformServices& services, const std::string& name)
    {
        // The placeholder differs from every expected secret, including the empty one, so a
        // callback that has not run by the time readSecret returns shows up as a mismatch.
        std::string result = "<no answer>";
        services.readSecret(name, [&](std::string secret) { result = std::move(secret); });
        return result;
    }

    bool write(PlatformServices& services, const std::string& name, const std::string& value)
    {
        // The optional separates "refused" from "never answered"; a plain bool would make a
        // missing callback look like a refusal.
        std::optional<bool> result;
        services.writeSecret(name, value, [&](bool stored) { result = stored; });
        EXPECT_TRUE(result.has_value()) << "the write answers before it returns";
        return result.value_or(false);
    }

    // Every value under the test's Run key, as name → data.
    std::vector<std::pair<std::wstring, std::wstring>> runValues()
    {
        std::vector<std::pair<std::wstring, std::wstring>> values;
        HKEY key = nullptr;
        // A key that does not exist counts as having no values, which lets tests check for
        // emptiness whether or not the key was ever created.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, locations_.runKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return values;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            // Both sizes are in-out arguments: the call replaces the capacity with the length it
            // found. They are therefore set afresh for each value, or a short value would shrink
            // the room for the next.
            DWORD nameLength = 256;
            wchar_t data[1024] = {};
            DWORD dataBytes = sizeof(data);
            DWORD type = 0;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes)
                != ERROR_SUCCESS)
                break;
            EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
            // For the path used here, 41 characters plus two quotes plus the null make 44 wide
            // characters, or 88 bytes.
            EXPECT_EQ(dataBytes, (std::wcslen(data) + 1) * sizeof(wchar_t)) << "the size counts the terminating null";
            values.emplace_back(name, data);
        }
        RegCloseKey(key);
        return values;
    }

    ServiceLocations locations_;
};

TEST_F(WindowsPlatformServicesTest, SecretsAreStoredAsGenericCredentialsWithTheirUtf8Bytes)
{
    auto store = services();
    struct Step {
        const char* what;
        std::string name;
        std::string write; // written first unless empty-named below
        bool stored;
        std::string readBack;
    };
    // The steps share one store and run in order: the second relies on the first having written
    // the same name, and the raw check after the loop relies on the second being the last write to
    // it. The long value is 2561 bytes, one more than the 2560 a generic credential may hold.
    const Step steps[] = {
        {"a Persian value with U+200C", "google_cloud_api_key", persianValue, true, persianValue},
        {"a second write replaces the first", "google_cloud_api_key", "AIza-second", true, "AIza-second"},
        {"an empty value is stored and reads as empty", "empty", "", true, ""},
        {"an empty name is refused", "", "value", false, ""},
        {"a value longer than a credential holds is refused", "long", std::string(2561, 'k'), false, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(write(store, step.name, step.write), step.stored);
        EXPECT_EQ(read(store, step.name), step.readBack);
    }
    EXPECT_EQ(read(store, "never_written"), "");

    // Reads the credential through the Windows API rather than the service, so the stored layout
    // is checked independently of the code that wrote it.
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(
        CredReadW((locations_.credentialPrefix + L"google_cloud_api_key").c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(std::wstring(credential->UserName), L"Quorlin");
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    // The blob carries its own size and no null, so the string must be built from pointer and
    // length; here that is 11 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize),
              "AIza-second")
        << "the bytes exactly as given, without a terminator";
    // CredReadW allocates the structure and the caller has to release it.
    CredFree(credential);
}

TEST_F(WindowsPlatformServicesTest, TheStartupEntryHoldsTheQuotedProgramPathOnce)
{
    auto startup = services();
    // Disabling must succeed even before anything has created the Run key.
    EXPECT_TRUE(startup.setRunAtStartup(false)) << "nothing to remove, not even the key";
    EXPECT_TRUE(startup.setRunAtStartup(true));
    EXPECT_TRUE(startup.setRunAtStartup(true));
    // The quotes are part of the stored data: the path contains spaces, and without them Windows
    // could split the command at the first one. One element also proves that the second call
    // replaced the value instead of adding another.
    EXPECT_THAT(runValues(), ElementsAre(std::pair<std::wstring, std::wstring>(
                                 L"Quorlin", L"\"C:\\Program Files\\Quorlin Test\\Quorlin.exe\"")));
    EXPECT_TRUE(startup.setRunAtStartup(false));
    EXPECT_TRUE(startup.setRunAtStartup(false));
    EXPECT_THAT(runValues(), IsEmpty());
}

TEST_F(WindowsPlatformServicesTest, AProgramPathThatCannotBeStoredWholeIsRefused)
{
    // The second path is 3 + 260 + 4 = 267 characters, past MAX_PATH. The service must refuse it,
    // because a shortened path would point at some other file or at none.
    for (const std::wstring& path : {std::wstring(), L"C:\\" + std::wstring(MAX_PATH, L'q') + L".exe"}) {
        locations_.programPath = path;
        EXPECT_FALSE(services().setRunAtStartup(true));
    }
    // A refusal must leave nothing behind, not even an empty or cut value.
    EXPECT_THAT(runValues(), IsEmpty());
}

TEST_F(WindowsPlatformServicesTest, TheRunningProgramIsWhatStartsWithTheUser)
{
    // Run from the test, the detected program is the test's own executable, which shows the path
    // is taken from the running process and not from a fixed name.
    EXPECT_THAT(toUtf8(StartupEntry::runningProgramPath()), EndsWith("windows_platform_services_test.exe"));
}

TEST_F(WindowsPlatformServicesTest, TheDataFolderIsCreatedInRoamingAppData)
{
    wchar_t appData[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    locations_.appFolderName = L"QuorlinTest-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring expected = std::wstring(appData) + L"\\" + locations_.appFolderName;
    // Clears a leftover from an earlier run with the same process id, so the call below really has
    // to create the folder. RemoveDirectoryW deletes only empty folders, so it cannot take any
    // contents with it.
    RemoveDirectoryW(expected.c_str());

    auto folders = services();
    EXPECT_EQ(folders.appDataDirectory(), toUtf8(expected));
    const DWORD attributes = GetFileAttributesW(expected.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so testing the directory bit alone would pass for
    // a missing folder.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(folders.appDataDirectory(), toUtf8(expected)) << "an existing folder is the normal case";
    RemoveDirectoryW(expected.c_str());
}

TEST_F(WindowsPlatformServicesTest, OnlyWebAddressesReachTheShell)
{
    std::vector<std::wstring> opened;
    // The opener only records what it is given, so nothing is launched and the addresses that get
    // through can be compared.
    auto shell = services([&](const std::wstring& address) { opened.push_back(address); });
    for (const char* url : {"https://quorlin.app/\xD8\xAF", "HTTP://example.com", "file:///C:/Windows/notepad.exe",
                            "C:\\Windows\\notepad.exe", "javascript:alert(1)", "https://"})
        shell.openUrl(url);
    EXPECT_THAT(opened, ElementsAre(L"https://quorlin.app/\u062F", L"HTTP://example.com"));
}

} // namespace
} // namespace quorlin::host::windows
