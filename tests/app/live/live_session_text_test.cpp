/*
 * Runs two text helpers of the Live session through tables of cases: joining transcript pieces and
 * hiding the API key in error text. The checks do not stop the loop, so each prints its input to
 * name the case. The session under test is rebuilt for each key.
 */
#include <gtest/gtest.h>

#include "app/core/app_preferences.h"
#include "app/live/google_ai_studio_live_session.h"
#include "tests/support/manual_clock.h"

namespace quorlin {
namespace {

TEST(LiveTranscriptJoin, AddsOneSpaceOnlyWhereNeitherSideHasOne)
{
    struct Case {
        QString buffer, text, expected;
    };
    // A space on either side is enough, and an empty buffer or piece gets none added: "Hello" and
    // "world" gain one, "" and "Hello" do not.
    const Case cases[] = {
        {"", "Hello", "Hello"},
        {"Hello", "world", "Hello world"},
        {"Hello ", "world", "Hello world"},
        {"Hello", " world", "Hello world"},
        {"Hello ", " world", "Hello  world"}, // the server's own spacing is kept
        {"Hello", "", "Hello"},
        {"", " lead", " lead"},
    };
    for (const auto& c : cases) {
        QString buffer = c.buffer;
        GoogleAiStudioLiveSession::appendTranscript(buffer, c.text);
        EXPECT_EQ(buffer, c.expected) << '"' << c.buffer.toStdString() << "\" + \"" << c.text.toStdString() << '"';
    }
}

TEST(LiveSafeError, MasksEveryOccurrenceOfTheKey)
{
    const QString mask = QString::fromUtf8("[کلید API]");
    struct Case {
        QString key, text, expected;
    };
    // The key k+y/= appears in an address as k%2By%2F%3D, which a search for the plain key would
    // miss. An empty key masks nothing.
    const Case cases[] = {
        {"AIzaKey", "bad key AIzaKey, again AIzaKey", "bad key " + mask + ", again " + mask},
        {"AIzaKey", "nothing secret", "nothing secret"},
        {"k+y/=", "wss://host/ws?key=k%2By%2F%3D failed", "wss://host/ws?key=" + mask + " failed"},
        // The address as Qt shows it: a blank decoded, the plus sign still encoded.
        {"k y+", "wss://host/ws?key=k y%2B failed", "wss://host/ws?key=" + mask + " failed"},
        {"", "unchanged [] text", "unchanged [] text"},
    };
    test::ManualClock clock;
    AppPreferences preferences;
    for (const auto& c : cases) {
        GoogleAiStudioLiveSession session(c.key, {}, {}, {}, {}, preferences,
                                          GoogleAiStudioLiveSession::defaultServer(), {}, &clock);
        EXPECT_EQ(session.safeError(c.text), c.expected) << c.text.toStdString();
    }
}

} // namespace
} // namespace quorlin
