// How the studio path's messages are written and how the server's are read.
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/studio/studio_wire.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

// These comparisons are on exact text, so field order and the lack of whitespace count, even where
// a JSON reader would accept other forms. In the audio row the bytes FB FF BF split into the
// six-bit values 62, 63, 62, 63, which gives "+/+/"; the URL-safe alphabet would give "-_-_"
// instead.
TEST(StudioWire, WritesTheAddressAndMessagesAsTheServiceExpects)
{
    // Scheme, host and port survive from the given address, while its path and query are replaced.
    // The key's blank, plus, slash and equals sign must become %20, %2B, %2F and %3D; a bare plus
    // in a query is often read as a blank.
    const QUrl url = studioEndpoint(QUrl(QStringLiteral("wss://studio.example:8443/ignored?x=1")), "k y+/=");
    // FullyEncoded is needed because the default form of toString shows some characters decoded,
    // such as the blank.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(),
              "wss://studio.example:8443/ws/google.ai.generativelanguage.v1beta.GenerativeService."
              "BidiGenerateContent?key=k%20y%2B%2F%3D");

    EXPECT_EQ(studioSetupMessage(QStringLiteral("fa")).toStdString(),
              R"({"setup":{"model":"models/gemini-3.5-live-translate-preview","generationConfig":)"
              R"({"responseModalities":["AUDIO"],"translationConfig":{"targetLanguageCode":"fa",)"
              R"("echoTargetLanguage":false}},"inputAudioTranscription":{},"outputAudioTranscription":{}}})");

    // Standard base64, '+' and '/' included.
    EXPECT_EQ(studioAudioMessage(QByteArray("\xfb\xff\xbf", 3)).toStdString(),
              R"({"realtimeInput":{"mediaChunks":[{"mimeType":"audio/pcm;rate=16000","data":"+/+/"}]}})");
}

// Each row states the whole result: fields a helper leaves alone must come back at their defaults.
// That also pins precedence, since an error hides a setupComplete in the same message, and a setup
// confirmation hides a goAway. Field names are accepted in camel case and in snake case.
TEST(StudioWire, ReadsWhatEachKindOfMessageSays)
{
    struct Case {
        const char* name;
        QByteArray message;
        StudioServerMessage expected;
    };
    // The text comes from the error's message, from a fixed sentence when an object has none, or
    // from the value itself when it is no object, so 503 reads "503". A null error does not count.
    const auto withError = [](const char* text) {
        StudioServerMessage m;
        m.error = QString::fromUtf8(text);
        return m;
    };
    // The presence of the field is what confirms the setup, so even a null value sets the flag.
    const auto setUp = [] {
        StudioServerMessage m;
        m.setupComplete = true;
        return m;
    };
    // Blanks around the time are ignored and fractions kept, so " 1.5s " gives 1500 ms. A missing,
    // negative or otherwise unreadable time falls back to one minute, so the notice itself is
    // never lost.
    const auto goingAway = [](std::chrono::milliseconds left) {
        StudioServerMessage m;
        m.goAway = left;
        return m;
    };
    // Passing {} for heard or spoken means no value, which is also what an empty transcription
    // must give. Unreadable audio ends the reading but keeps what came before: "AQI=" yields bytes
    // 01 02, "@@" sets audioUnreadable, and neither the later "Aw==" nor turnComplete is taken.
    const auto content = [](std::optional<QString> heard, std::optional<QString> spoken, QList<QByteArray> audio,
                            bool turnComplete, bool audioUnreadable = false) {
        StudioServerMessage m;
        m.heard = std::move(heard);
        m.spoken = std::move(spoken);
        m.audio = std::move(audio);
        m.turnComplete = turnComplete;
        m.audioUnreadable = audioUnreadable;
        return m;
    };
    // In the turnComplete row, the number 1 does not count as true, yet it does not stop the snake
    // case spelling from ending the turn.
    const Case cases[] = {
        {"error object", R"({"error": {"message": "Internal error"}, "setupComplete": {}})",
         withError("Internal error")},
        {"error without a message", R"({"error": {"code": 500}})", withError("Google Live API error.")},
        {"error of another type", R"({"error": 503})", withError("503")},
        {"null error is no error", R"({"error": null, "setupComplete": {}})", setUp()},
        {"setup confirmed, even by null", R"({"setup_complete": null, "goAway": {}})", setUp()},
        {"goAway with seconds", R"({"goAway": {"timeLeft": " 1.5s "}})", goingAway(1500ms)},
        {"goAway in snake case", R"({"go_away": {"time_left": "55s"}})", goingAway(55s)},
        {"goAway without a time", R"({"goAway": {}})", goingAway(1min)},
        {"goAway with a time it cannot read", R"({"goAway": {"timeLeft": "-3s"}})", goingAway(1min)},
        {"goAway that is no object", R"({"goAway": true})", goingAway(1min)},
        {"transcriptions, a number as its text", R"({"serverContent": {"inputTranscription": {"text": "Hi"},
           "output_transcription": {"text": 42}}})",
         content("Hi", "42", {}, false)},
        {"empty and missing transcriptions", R"({"serverContent": {"inputTranscription": {"text": ""},
           "outputTranscription": {}}})",
         content({}, {}, {}, false)},
        {"audio parts in order, others skipped", R"({"server_content": {"model_turn": {"parts": [
           {"inlineData": {"data": "AQI="}}, 7, {"text": "x"}, {"inline_data": {"data": "Aw=="}}]},
           "turnComplete": true}})",
         content({}, {}, {QByteArray("\x01\x02", 2), QByteArray("\x03", 1)}, true)},
        {"turn complete only when true", R"({"serverContent": {"turnComplete": 1, "turn_complete": true}})",
         content({}, {}, {}, true)},
        {"audio that is not base64 stops the reading", R"({"serverContent": {"inputTranscription": {"text": "Hi"},
           "modelTurn": {"parts": [{"inlineData": {"data": "AQI="}}, {"inlineData": {"data": "@@"}},
           {"inlineData": {"data": "Aw=="}}]}, "turnComplete": true}})",
         content("Hi", {}, {QByteArray("\x01\x02", 2)}, false, true)},
        {"content that is no object", R"({"serverContent": "later"})", content({}, {}, {}, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes must read alike whether they arrive as a text or a binary frame.
        for (const bool binary : {false, true}) {
            const auto read = readStudioMessage(c.message, binary);
            // ASSERT rather than EXPECT, because the lines below dereference the optional; a
            // missing value ends the test here.
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->error, c.expected.error);
            EXPECT_EQ(read->setupComplete, c.expected.setupComplete);
            EXPECT_EQ(read->goAway, c.expected.goAway);
            EXPECT_EQ(read->heard, c.expected.heard);
            EXPECT_EQ(read->spoken, c.expected.spoken);
            EXPECT_EQ(read->audio, c.expected.audio);
            EXPECT_EQ(read->audioUnreadable, c.expected.audioUnreadable);
            EXPECT_EQ(read->turnComplete, c.expected.turnComplete);
        }
    }
}

// Separates two outcomes a caller must handle: valid JSON that is no object gives an empty
// optional, while input that cannot be read throws.
TEST(StudioWire, RefusesWhatItCannotReadAndIgnoresWhatIsNoObject)
{
    EXPECT_FALSE(readStudioMessage("[1, 2]", false).has_value());
    EXPECT_FALSE(readStudioMessage("\"text\"", true).has_value());

    struct Case {
        const char* name;
        QByteArray message;
        bool binary;
    };
    // The bytes FF and FE never occur in valid UTF-8. The nested row has balanced brackets, so its
    // depth is the only reason to refuse it, and the refusal must arrive as an exception rather
    // than exhaust the stack.
    const Case cases[] = {
        {"not JSON", "<html>502</html>", false},
        {"binary frame that is not UTF-8", "{\"serverContent\": \"\xff\xfe\"}", true},
        {"nested a hundred thousand deep", "{\"error\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the base class is pinned, so the reader may throw whichever type derived from
        // std::exception suits it.
        EXPECT_THROW(readStudioMessage(c.message, c.binary), std::exception);
    }
}

} // namespace
} // namespace quorlin
