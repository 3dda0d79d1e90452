/*
 * Pins the exact texts the studio path shows: joined transcript pieces, messages with the API key
 * masked, and sentences made from socket failures. Each test walks a table of inputs and expected
 * strings, so a changed wording in the program fails here until its row changes too. Joining and
 * failure texts come from free functions, while masking needs a session, because the key reaches
 * safeError through the session's settings.
 */
#include <gtest/gtest.h>

#include "app/core/app_preferences.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "app/studio/studio_connection_failure.h"
#include "tests/support/manual_clock.h"

namespace quorlin {
namespace {

// A space goes in only between two non-empty pieces that have none where they meet. Existing
// spaces are neither trimmed nor merged, so "Hello " and " world" keep both.
TEST(StudioTranscriptJoin, AddsOneSpaceOnlyWhereNeitherSideHasOne)
{
    struct Case {
        QString buffer, text, expected;
    };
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
        // appendTranscript edits its first argument in place, so each row works on a copy of the
        // const table entry.
        QString buffer = c.buffer;
        appendTranscript(buffer, c.text);
        EXPECT_EQ(buffer, c.expected) << '"' << c.buffer.toStdString() << "\" + \"" << c.text.toStdString() << '"';
    }
}

// The key must be found in its encoded spellings as well as its plain one. For "k+y/=" the address
// holds k%2By%2F%3D, and that whole run becomes a single mask.
TEST(StudioSafeError, MasksEveryOccurrenceOfTheKey)
{
    const QString mask = QString::fromUtf8("[کلید API]");
    struct Case {
        QString key, text, expected;
    };
    const Case cases[] = {
        {"AIzaKey", "bad key AIzaKey, again AIzaKey", "bad key " + mask + ", again " + mask},
        {"AIzaKey", "nothing secret", "nothing secret"},
        {"k+y/=", "wss://host/ws?key=k%2By%2F%3D failed", "wss://host/ws?key=" + mask + " failed"},
        // The address as Qt shows it: a blank decoded, the plus sign still encoded.
        {"k y+", "wss://host/ws?key=k y%2B failed", "wss://host/ws?key=" + mask + " failed"},
        {"", "unchanged [] text", "unchanged [] text"},
    };
    // Sessions receive pointers to these two objects, so they are declared outside the loop and
    // outlive each session built in it.
    test::ManualClock clock;
    AppPreferences preferences;
    for (const auto& c : cases) {
        GoogleAiStudioLiveSession session({.apiKey = c.key, .preferences = &preferences, .clock = &clock}, {});
        EXPECT_EQ(session.safeError(c.text), c.expected) << c.text.toStdString();
    }
}

// The status code in Qt's text picks both the reason phrase and the advice. Code 418 has neither,
// so its sentence ends after the number. Without a code the text counts as a failed connection,
// and Qt's "QWebSocketPrivate::processHandshake: " prefix is dropped.
TEST(StudioConnectionFailure, ARefusalNamesItsStatusAndWhatToDo)
{
    // Shared by the 401, 403 and 404 rows; 404 puts its own explanation about the model first.
    const QString key = QStringLiteral("check the Google AI Studio key on the settings page.");
    struct Case {
        QString socketFailure, expected;
    };
    const Case cases[] = {
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden).",
         "The Google Live API refused the connection (HTTP 403 Forbidden): " + key},
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 401 (Unauthorized).",
         "The Google Live API refused the connection (HTTP 401 Unauthorized): " + key},
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 400 (Bad Request).",
         "The Google Live API refused the connection (HTTP 400 Bad Request): the service did not accept the "
         "request; check the target language on the settings page."},
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 404 (Not Found).",
         "The Google Live API refused the connection (HTTP 404 Not Found): the live translation model is not "
         "available; "
             + key},
        // Qt's reason phrase is the server's; the program names the status itself.
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 429 (Resource Exhausted).",
         "The Google Live API refused the connection (HTTP 429 Too Many Requests): the key's quota or rate limit "
         "is used up; wait a minute or check the quota in Google AI Studio."},
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 503 (Service Unavailable).",
         "The Google Live API refused the connection (HTTP 503 Service Unavailable): the service has a problem; "
         "try again later."},
        {"Unhandled http status code: 418.", "The Google Live API refused the connection (HTTP 418)."},
        {"Connection refused", "Could not connect to the Google Live API: Connection refused"},
        {"QWebSocketPrivate::processHandshake: Unsupported http version",
         "Could not connect to the Google Live API: Unsupported http version"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(studioConnectionFailureText(c.socketFailure), c.expected) << c.socketFailure.toStdString();
}

} // namespace
} // namespace quorlin
