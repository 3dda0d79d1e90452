// The Linux platform services against the real thing: a Secret Service on a private
// D-Bus session (see tests/support/with-secret-service.sh), real files for autostart.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <optional>

#include <glib.h>
#include <gmock/gmock.h>

#include "host/platform/linux/autostart_entry.h"
#include "host/platform/linux/linux_platform_services.h"
#include "tests/host/host_fakes.h"

namespace quorlin::host {
namespace {

namespace fs = std::filesystem;

class LinuxPlatformServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quorlin-config.XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable array rather
        // than a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configHome = pattern;
        // The services member is already constructed when this runs, so the tests rely on the
        // variable being read at each call, not in the constructor.
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(configHome); }

    static std::string readFile(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // Runs this thread's GLib main context, where the Secret Service answers, until it has.
    template <typename T>
    static T waitFor(std::optional<T>& answer)
    {
        // The TRUE argument makes each iteration sleep until GLib has something to dispatch, so
        // this does not spin. There is no time limit: a callback that never comes hangs the test.
        while (!answer)
            g_main_context_iteration(nullptr, TRUE);
        return *answer;
    }

    std::string readSecret(const std::string& name)
    {
        std::optional<std::string> secret;
        // Capturing the local by reference holds up because waitFor does not return before the
        // callback has run.
        services.readSecret(name, [&](std::string s) { secret = std::move(s); });
        return waitFor(secret);
    }

    bool writeSecret(const std::string& name, const std::string& value)
    {
        std::optional<bool> stored;
        services.writeSecret(name, value, [&](bool s) { stored = s; });
        return waitFor(stored);
    }

    fs::path configHome;
    // The space in the path is deliberate: it makes missing quotes show up in the autostart entry.
    LinuxPlatformServices services{"/opt/My Apps/quorlin"};
};

TEST_F(LinuxPlatformServicesTest, SecretsRoundTripExactlyAndMissingOnesReadEmpty)
{
    const std::string persian = "\xDA\xA9\xD9\x84\xDB\x8C\xD8\xAF\xE2\x80\x8C\xD9\x87\xD8\xA7 AIza-key"; // with U+200C
    // Non-ASCII bytes and the zero-width U+200C would reveal any re-encoding, trimming or
    // normalising on the way to the store and back.
    ASSERT_TRUE(writeSecret("google_cloud_api_key", persian));
    EXPECT_EQ(readSecret("google_cloud_api_key"), persian);

    ASSERT_TRUE(writeSecret("google_cloud_api_key", "second")); // replaces, does not add
    EXPECT_EQ(readSecret("google_cloud_api_key"), "second");

    // Writing an empty value reports success, yet it reads back just like a name that was never
    // written, so callers cannot tell the two apart.
    ASSERT_TRUE(writeSecret("custom_api_key", ""));
    EXPECT_EQ(readSecret("custom_api_key"), "");

    EXPECT_EQ(readSecret("never_written"), "");
    EXPECT_EQ(readSecret(""), "");
    // An empty name is refused when writing but simply reads as empty.
    EXPECT_FALSE(writeSecret("", "value"));
}

TEST_F(LinuxPlatformServicesTest, SecretsStoredByOtherToolsUnderOurNamesAreFound)
{
    // printf adds no newline, so the stored secret is exactly the quoted text. The two attributes,
    // application and name, are what the service must search by to find it.
    ASSERT_EQ(std::system("printf 'from-secret-tool' | secret-tool store --label=Quorlin/google_ai_studio_api_key "
                          "application Quorlin name google_ai_studio_api_key"),
              0);
    EXPECT_EQ(readSecret("google_ai_studio_api_key"), "from-secret-tool");

    // Now the other direction: a secret written by the service must be found by an outside tool
    // using the same two attributes.
    ASSERT_TRUE(writeSecret("custom_api_key", "ours"));
    FILE* lookup = popen("secret-tool lookup application Quorlin name custom_api_key", "r");
    ASSERT_NE(lookup, nullptr);
    char buffer[64] = {};
    // One byte is held back so the zeroed buffer stays terminated; the comparison uses the
    // returned length anyway.
    const auto length = fread(buffer, 1, sizeof buffer - 1, lookup);
    pclose(lookup);
    EXPECT_EQ(std::string(buffer, length), "ours");
}

TEST_F(LinuxPlatformServicesTest, TheDataFolderIsCreatedUnderTheConfigHome)
{
    const auto folder = services.appDataDirectory();
    EXPECT_EQ(folder, (configHome / "Quorlin").string());
    EXPECT_TRUE(fs::is_directory(folder));

    // With a relative path the folder falls back to .config under HOME. HOME must be set, because
    // the getenv result goes straight into a path. The next test's SetUp replaces the variable
    // again.
    setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ(services.appDataDirectory(), (fs::path(std::getenv("HOME")) / ".config/Quorlin").string());
}

TEST_F(LinuxPlatformServicesTest, AutostartEntryIsWrittenOnceAndRemovedTwice)
{
    const auto entry = configHome / "autostart" / "quorlin.desktop";
    ASSERT_TRUE(services.setRunAtStartup(true));
    // Enabling twice must succeed both times and still leave a single file in the folder, which
    // the directory count below confirms.
    ASSERT_TRUE(services.setRunAtStartup(true));
    // The newlines on both sides pin the whole line, so extra arguments after the quoted path
    // would fail the match.
    EXPECT_THAT(readFile(entry), testing::HasSubstr("\nExec=\"/opt/My Apps/quorlin\"\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1)
        << "one entry, no temporary files left behind";

    EXPECT_TRUE(services.setRunAtStartup(false));
    EXPECT_FALSE(fs::exists(entry));
    // Removing an entry that is already gone counts as success, since the wanted state holds.
    EXPECT_TRUE(services.setRunAtStartup(false));
}

TEST_F(LinuxPlatformServicesTest, AnAutostartFolderThatCannotBeMadeIsAFailure)
{
    // A regular file occupying the folder's name makes creating the folder fail even for root,
    // which taking away permissions would not.
    std::ofstream(configHome / "autostart") << "a file where the folder belongs";
    EXPECT_FALSE(services.setRunAtStartup(true));
}

// Two escaping layers apply in turn. A quote in the path first becomes \" and then \\" once
// backslashes are doubled; a single backslash becomes two and then four. The percent sign is only
// doubled, and the outer quotes are added without escaping.
TEST(AutostartExecTest, PathsAreQuotedAndEscaped)
{
    EXPECT_EQ(autostart::execValue("/usr/bin/quorlin"), "\"/usr/bin/quorlin\"");
    EXPECT_EQ(autostart::execValue("/home/a b/quorlin"), "\"/home/a b/quorlin\"");
    // " ` $ and \ are escaped inside the quotes, % is doubled, and the string escape doubles backslashes.
    EXPECT_EQ(autostart::execValue("/x/\"q\"$HOME`%\\"), "\"/x/\\\\\"q\\\\\"\\\\$HOME\\\\`%%\\\\\\\\\"");
}

TEST_F(LinuxPlatformServicesTest, OnlyWebAddressesReachTheDesktop)
{
    test::Log log;
    test::RecordingAudio audio(log);
    HostVolumes volumes;
    PlatformRequestHandler handler(services, audio, volumes);
    test::PlatformClient client(handler);
    for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)"}) {
        // answer() throws unless the reply is there as soon as the queue has run, so this also
        // proves that refusals are immediate. The handler drives the real services here, not a
        // recording fake.
        const auto reply = client.answer({"openUrl", channel::ValueMap{{"url", url}}});
        const auto* failure = std::get_if<channel::ErrorReply>(&reply);
        ASSERT_NE(failure, nullptr) << url;
        EXPECT_EQ(failure->code, "OPEN_URL") << url;
    }
}

// Run by a separate test entry without any D-Bus session.
TEST_F(LinuxPlatformServicesTest, WithoutSecretServiceWritesFailAndReadsAreEmpty)
{
    EXPECT_FALSE(writeSecret("google_cloud_api_key", "value"));
    // A missing service reads the same as a missing secret: an empty string, with no separate
    // error.
    EXPECT_EQ(readSecret("google_cloud_api_key"), "");

    test::Log log;
    test::RecordingAudio audio(log);
    HostVolumes volumes;
    PlatformRequestHandler handler(services, audio, volumes);
    test::PlatformClient client(handler);
    // send() is used instead of answer() because the reply may only come once GLib's main context
    // has run, and answer() would throw if it were not there yet. The loop below turns that
    // context until the reply arrives.
    client.send({"writeSecret", channel::ValueMap{{"name", "k"}, {"value", "v"}}});
    while (client.replies.empty())
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_THAT(client.replies, testing::ElementsAre(channel::error(
                                    "SECRET_STORE", "Windows Credential Manager could not store the API key.")));
}

} // namespace
} // namespace quorlin::host
