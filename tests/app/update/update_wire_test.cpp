// The version comparison and the reading of the update service's answers.
#include <gtest/gtest.h>

#include "app/core/exception.h"
#include "app/update/update_checker.h"

namespace quorlin {
namespace {

TEST(UpdateWire, ComparesVersionsNumberByNumberWithTheAppVersion)
{
    const QString ours = QString::fromLatin1(appVersion);
    EXPECT_EQ(UpdateChecker::compareVersions(ours), 0);
    EXPECT_EQ(UpdateChecker::compareVersions(ours + QStringLiteral(".0")), 0);
    EXPECT_EQ(UpdateChecker::compareVersions(ours + QStringLiteral(".1")), 1);
    EXPECT_EQ(UpdateChecker::compareVersions(QStringLiteral("0.") + ours), -1);

    // The rule itself, against a version of our own.
    struct Case {
        const char* remote;
        int expected;
    };
    const Case cases[] = {
        {"1.1.4", 0},
        {"1.1.4.0", 0},
        {"1.1.5", 1},
        {"v1.2", 1},
        {"1.10", 1},
        {"2", 1},
        {"1.1", -1},
        {"1.0.9", -1},
        {"no digits", -1},
        {"", -1},
        // 99999999999999999999 does not fit 64 bits and counts as 0: 1.1.0 < 1.1.4.
        {"1.1.99999999999999999999", -1},
        {"release 1 - 1 - 4 build", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareVersionTexts(QString::fromUtf8(c.remote), QStringLiteral("1.1.4")), c.expected) << c.remote;
}

UpdateCheckResult message(const char* text)
{
    return {false, QString::fromUtf8(text), {}, {}, {}};
}

// The result of reading an answer, or, when the reading fails, the result the check
// makes of that failure.
UpdateCheckResult resultOrFailure(int status, const QByteArray& body, bool& failed)
{
    failed = false;
    try {
        return readUpdateAnswer(status, body);
    } catch (const Exception& failure) {
        failed = true;
        return message(failure.message().toUtf8().constData());
    }
}

TEST(UpdateWire, ReadsEveryKindOfAnswer)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        UpdateCheckResult expected;
        bool fails = false; // the reading raises the expected message
    };
    const QString newer = QString::fromLatin1(appVersion) + QStringLiteral(".1");
    const QString same = QString::fromLatin1(appVersion) + QStringLiteral(".0");
    const Case cases[] = {
        {"newer, data as an object",
         200,
         R"({"status":true,"data":{"new_version":")" + newer.toUtf8()
             + R"(","download_link":"https://quorlin.app/d/1.2.0",)"
               R"("sections":{"changelog":"<p>Faster</p>"}}})",
         {true, QStringLiteral("Version ") + newer + QStringLiteral(" is ready to download."), newer,
          QStringLiteral("https://quorlin.app/d/1.2.0"), QStringLiteral("<p>Faster</p>")}},
        {"data as a JSON text, version as a number, blanks around the body",
         200,
         "  \n{\"status\":true,\"data\":\"{\\\"version\\\":2,\\\"sections\\\":\\\"none\\\"}\"}\n",
         {true, QStringLiteral("Version 2 is ready to download."), QStringLiteral("2"), {}, {}}},
        {"null new_version falls back to version; same version",
         200,
         R"({"status":true,"data":{"new_version":null,"version":")" + same.toUtf8() + R"(","download_link":"x"}})",
         {false, QStringLiteral("Quorlin is up to date."), same, QStringLiteral("x"), {}}},
        {"older version",
         200,
         R"({"status":true,"data":{"new_version":"1.0.9"}})",
         {false, QStringLiteral("Quorlin is up to date."), QStringLiteral("1.0.9"), {}, {}}},
        {"no version", 200, R"({"status":true,"data":{"download_link":"https://quorlin.app/d"}})",
         message("The server's answer did not say which version is new.")},
        {"data missing", 200, R"({"status":true})", message("The update answer could not be read.")},
        {"data a text without an object", 200, R"({"status":true,"data":"[1,2]"})",
         message("The update answer could not be read.")},
        {"data an empty text", 200, R"({"status":true,"data":""})", message("The update answer could not be read.")},
        {"status the text true", 200, R"({"status":"true","data":{"new_version":"9"},"msg":"Try later"})",
         message("Try later")},
        {"no update found in mixed case", 200, R"({"status":false,"msg":"Sorry: No Update FOUND here"})",
         message("No new version has been released.")},
        {"unsuccessful without msg", 200, R"({"status":false})", message("No update is available.")},
        {"msg as a number", 200, R"({"status":0,"msg":404})", message("404")},
        {"non-2xx status", 503, R"({"status":true,"data":{"new_version":"9"}})",
         message("The update server answered 503.")},
        {"redirect status", 302, "", message("The update server answered 302.")},
        {"not JSON", 200, "<html>maintenance</html>",
         message("The version check failed: The response is not valid JSON."), true},
        {"not an object", 200, "[true]", message("The version check failed: The response is not a JSON object."), true},
        {"not UTF-8", 200, "{\"status\":false,\"msg\":\"\xff\"}",
         message("The version check failed: The response is not valid UTF-8."), true},
        {"msg nested a hundred thousand deep", 200,
         R"({"status":false,"msg":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         message("The version check failed: The response is nested too deeply."), true},
        {"data a text nested a hundred thousand deep", 200,
         R"({"status":true,"data":"{\"version\":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + R"(}"})",
         message("The update answer could not be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        const UpdateCheckResult result = resultOrFailure(c.status, c.body, failed);
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(result.message, c.expected.message);
        EXPECT_EQ(result.updateAvailable, c.expected.updateAvailable);
        EXPECT_EQ(result.version, c.expected.version);
        EXPECT_EQ(result.downloadLink, c.expected.downloadLink);
        EXPECT_EQ(result.changelog, c.expected.changelog);
    }
}

TEST(UpdateWire, ChangeNotesLoseTheirTagsButKeepTheirBlanks)
{
    EXPECT_EQ(plainChangelog(QStringLiteral("  <ul><li>Fixed &amp; faster</li>\n<li>New <b>voice</b></li></ul> ")),
              QStringLiteral("Fixed &amp; faster \n New  voice"));
    EXPECT_EQ(plainChangelog(QStringLiteral("a <br/>b")), QStringLiteral("a  b"));
    EXPECT_EQ(plainChangelog(QStringLiteral("<p></p>")), QString());
}

} // namespace
} // namespace quorlin
