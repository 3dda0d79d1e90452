#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/app_preferences.h"
#include "app/core/exception.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "tests/support/fake_studio_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_tls.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using test::FakeStudioServer;
using test::processEventsUntil;
using test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;
using Frame = FakeStudioServer::Frame;

using Transcript = std::pair<QString, QString>;

// A key with characters that must be percent-encoded in the address.
const QString kKey = QStringLiteral("AIza+key/with&odd=chars");

QString fa(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
const QString kConnected = QStringLiteral("Connected live to Google AI Studio");
const QString kListening = QStringLiteral("Listening to system audio with Google AI Studio");
const QString kUnreadable = fa("پاسخ Google AI Studio خوانده نشد: ");
const QString kClosed = fa("اتصال Google Live API بسته شد — ");
const QString kCloseCode = fa("کد بسته\u200cشدن: ");
const QString kMask = fa("[کلید API]");
const QString kCannotConnect = QStringLiteral("Could not connect to the Google Live API: ");

QString reconnectingIn(int seconds)
{
    return QStringLiteral("The connection to Google AI Studio was lost; reconnecting in %1 s").arg(seconds);
}

QByteArray pcm(std::initializer_list<unsigned char> bytes)
{
    QByteArray data;
    for (unsigned char b : bytes)
        data.append(static_cast<char>(b));
    return data;
}

// A loopback address whose port was just given up: nothing listens there.
QUrl addressNothingListensAt()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(probe.serverAddress().toString());
    url.setPort(probe.serverPort());
    return url;
}

// Standard base64 of these bytes holds '+' and '/', which the URL-safe alphabet spells differently.
const QByteArray kChunkA = pcm({0xfb, 0xff, 0xbf, 0x01});
const QByteArray kChunkB = pcm({0xfa, 0xfe, 0x10, 0x20, 0x30, 0x40});

class StudioSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.setExpectedApiKey(kKey);
        server.setExpectedTargetCode(QStringLiteral("fa"));
    }

    void TearDown() override
    {
        if (session)
            runTask(session->close());
        EXPECT_THAT(server.problems(), IsEmpty());
    }

    GoogleAiStudioLiveSession& makeSession(const QString& key = kKey)
    {
        session = std::make_unique<GoogleAiStudioLiveSession>(
            GoogleAiStudioLiveSession::Settings{.apiKey = key,
                                                .preferences = &preferences,
                                                .server = server.url(),
                                                .clock = &clock,
                                                .tls = test::clientTlsConfigurationTrustingTestAuthority()},
            GoogleAiStudioLiveSession::Callbacks{
                .onTranslatedAudio = [this](const QByteArray& bytes) { audio << bytes; },
                .onError = [this](const QString& text) { errors << text; },
                .onStatus = [this](const QString& text) { statuses << text; },
                .onTranscript = [this](const QString& source,
                                       const QString& translated) { transcripts.emplace_back(source, translated); },
                .onEnded = [this] { ++endings; }});
        return *session;
    }

    // A session whose setup the server has confirmed.
    void startStreaming()
    {
        statuses.clear();
        runTask(makeSession().start());
        ASSERT_THAT(statuses, ElementsAre(kConnected));
        statuses.clear();
    }

    // Sends the messages and waits until the session has read them all: the last one
    // carries an audio part that marks the end.
    void deliver(const QList<QByteArray>& messages, Frame frame = Frame::Binary)
    {
        for (const auto& message : messages)
            server.send(message, frame);
        const auto before = audio.size();
        server.send(R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"data": "AAA="}}]}}})", frame);
        ASSERT_TRUE(processEventsUntil([&] { return audio.size() > before; }));
        ASSERT_EQ(audio.takeLast(), pcm({0, 0}));
    }

    // Sends a chunk and checks that it is the next one the server receives.
    void expectAudioArrives(const QByteArray& chunk)
    {
        const auto before = server.audioChunks().size();
        session->sendAudio(chunk);
        ASSERT_TRUE(processEventsUntil([&] { return server.audioChunks().size() > before; }));
        EXPECT_EQ(server.audioChunks().last(), chunk);
        EXPECT_EQ(server.audioChunks().size(), before + 1);
    }

    FakeStudioServer server;
    test::ManualClock clock;
    AppPreferences preferences;
    std::unique_ptr<GoogleAiStudioLiveSession> session;
    QList<QByteArray> audio;
    QStringList errors;
    QStringList statuses;
    std::vector<Transcript> transcripts;
    int endings = 0;
};

TEST_F(StudioSessionTest, SendsTheSetupWithTheStudioCodeOfTheTargetLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"fa-XA", "fa"}, {"pt-BR", "pt-BR"}, {"cmn-CN", "zh-Hans"}, {"sv-SE", "sv"}, {"", ""}, {"en-us", "en"},
    };
    for (const auto& [language, code] : cases) {
        SCOPED_TRACE(language);
        preferences.targetLanguage = QString::fromUtf8(language);
        server.setExpectedTargetCode(QString::fromUtf8(code));
        statuses.clear();
        runTask(makeSession().start());
        EXPECT_THAT(statuses, ElementsAre(kConnected));
        runTask(session->close());
    }
    // The fake compared each setup with the exact expected text (members in order).
    EXPECT_EQ(server.setupMessages().size(), 6);
}

TEST_F(StudioSessionTest, AudioWaitsForTheServersFirstAnswer)
{
    struct Case {
        const char* name;
        QByteArray firstAnswer;
        Frame frame;
    };
    const Case cases[] = {
        {"setupComplete", R"({"setupComplete": {}})", Frame::Binary},
        {"setup_complete", R"({"setup_complete": {"sessionId": "s-1"}})", Frame::Text},
        {"server content", R"({"serverContent": {}})", Frame::Binary},
    };
    server.onSetup = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        const auto setups = server.setupMessages().size() + 1;
        auto started = makeSession().start();
        ASSERT_TRUE(processEventsUntil([&] { return server.setupMessages().size() == setups; }));
        session->sendAudio(kChunkA); // dropped: the setup is not confirmed yet
        server.send(c.firstAnswer, c.frame);
        runTask(std::move(started));
        EXPECT_THAT(statuses, ElementsAre(kConnected));
        session->sendAudio({});
        expectAudioArrives(kChunkB);
        EXPECT_THAT(errors, IsEmpty());
        EXPECT_THAT(transcripts, IsEmpty());
        EXPECT_THAT(audio, IsEmpty());
        runTask(session->close());
    }
    EXPECT_EQ(server.audioChunks(), QList<QByteArray>(3, kChunkB));
}

TEST_F(StudioSessionTest, StartCarriesOnWhenTheSetupWaitRunsOutButAudioStillWaits)
{
    server.onSetup = {};
    auto started = makeSession().start();
    ASSERT_TRUE(processEventsUntil([&] { return server.setupMessages().size() == 1; }));
    clock.advance(14999ms);
    EXPECT_THAT(statuses, IsEmpty());
    clock.advance(1ms);
    runTask(std::move(started));
    EXPECT_THAT(statuses, ElementsAre(kConnected));

    session->sendAudio(kChunkA); // dropped: still no word from the server
    deliver({});
    expectAudioArrives(kChunkB);
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(StudioSessionTest, JoinsATurnsTranscriptionsIntoOneLine)
{
    struct Case {
        const char* name;
        QList<QByteArray> messages;
        std::vector<Transcript> expected;
    };
    const Case cases[] = {
        {"spacing as the server gives it, plus one space where neither side has one",
         {R"({"serverContent": {"inputTranscription": {"text": "Good "}}})",
          R"({"serverContent": {"inputTranscription": {"text": "morning"}, "outputTranscription": {"text": "Bonjour"}}})",
          R"({"serverContent": {"outputTranscription": {"text": " à"}}})",
          R"({"serverContent": {"outputTranscription": {"text": "tous"}}})",
          R"({"serverContent": {"turnComplete": true}})"},
         {{"Good morning", fa("Bonjour à tous")}}},
        {"snake-case members",
         {R"({"server_content": {"input_transcription": {"text": " one "}, "output_transcription": {"text": "yek"}}})",
          R"({"server_content": {"turn_complete": true}})"},
         {{"one", "yek"}}},
        {"only one side, and a text that is a number",
         {R"({"serverContent": {"outputTranscription": {"text": 42}, "inputTranscription": {"text": null}}})",
          R"({"serverContent": {"turnComplete": true}})"},
         {{"", "42"}}},
        {"an empty turn",
         {R"({"serverContent": {"inputTranscription": {"text": ""}, "outputTranscription": {}}})",
          R"({"serverContent": {"outputTranscription": {"text": "  "}, "turnComplete": true}})"},
         {}},
        {"turnComplete false is no end of turn",
         {R"({"serverContent": {"inputTranscription": {"text": "hi"}, "turnComplete": false}})"},
         {}},
    };
    startStreaming();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transcripts.clear();
        statuses.clear();
        deliver(c.messages, Frame::Text);
        EXPECT_EQ(transcripts, c.expected);
        const bool ended =
            c.messages.last().contains("urn_complete\": true") || c.messages.last().contains("urnComplete\": true");
        EXPECT_EQ(statuses, ended ? QStringList{kListening} : QStringList{});
        runTask(session->close());
        startStreaming();
    }
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(StudioSessionTest, HandsOnATurnAfterQuietTimeAndAgainForLaterFragments)
{
    startStreaming();
    deliver({R"({"serverContent": {"inputTranscription": {"text": "first"}}})"});
    clock.advance(400ms);
    deliver({R"({"serverContent": {"outputTranscription": {"text": "avval"}}})"}); // restarts the quiet time
    clock.advance(599ms);
    EXPECT_THAT(transcripts, IsEmpty());
    clock.advance(1ms);
    EXPECT_THAT(transcripts, ElementsAre(Transcript{"first", "avval"}));

    deliver({R"({"serverContent": {"inputTranscription": {"text": "second"}}})",
             R"({"serverContent": {"turnComplete": true}})"});
    EXPECT_THAT(transcripts, ElementsAre(Transcript{"first", "avval"}, Transcript{"second", ""}));
    clock.advance(1s);
    EXPECT_EQ(transcripts.size(), 2u);
    EXPECT_THAT(statuses, ElementsAre(kListening));
}

TEST_F(StudioSessionTest, PlaysInlineAudioInOrderAndSkipsPartsWithoutTextData)
{
    startStreaming();
    const QByteArray a = kChunkA.toBase64();
    const QByteArray b = kChunkB.toBase64();
    deliver({R"({"serverContent": {"modelTurn": {"parts": [)"
             R"({"inlineData": {"mimeType": "audio/pcm;rate=24000", "data": ")"
                 + a
                 + R"("}},)"
                   R"({"inlineData": {"data": 12}}, {"text": "no audio"}, 7, {"inlineData": null},)"
                   R"({"inline_data": {"data": ")"
                 + b + R"("}}]}}, "usageMetadata": {"totalTokenCount": 3}})",
             R"({"server_content": {"model_turn": {"parts": [{"inlineData": {"data": ")" + a + R"("}}]}}})"});
    EXPECT_THAT(audio, ElementsAre(kChunkA, kChunkB, kChunkA));
    EXPECT_THAT(errors, IsEmpty());
}

TEST_F(StudioSessionTest, StartFailsAtOnceWithTheCauseWhenTheConnectionCannotOpen)
{
    struct Case {
        const char* name;
        test::ServerIdentity identity;
        FakeStudioServer::Handshake handshake;
        bool listening;
        int refusalStatus;
        QString start;
        QString cause; // in the socket's own text, or the status's hint
    };
    const QString refused = QStringLiteral("The Google Live API refused the connection (HTTP ");
    const Case cases[] = {
        {"upgrade refused with 403", test::ServerIdentity::Trusted, FakeStudioServer::Handshake::Refuse, true, 403,
         refused + "403 Forbidden): ", "check the Google AI Studio key on the settings page."},
        {"upgrade refused with 429", test::ServerIdentity::Trusted, FakeStudioServer::Handshake::Refuse, true, 429,
         refused + "429 Too Many Requests): ", "quota"},
        {"certificate not trusted", test::ServerIdentity::Untrusted, FakeStudioServer::Handshake::Accept, true, 0,
         kCannotConnect,
#ifdef Q_OS_WIN
         "not trusted"}, // Schannel's wording
#else
         "self-signed"},
#endif
        {"nothing listens", test::ServerIdentity::Trusted, FakeStudioServer::Handshake::Accept, false, 0,
         kCannotConnect, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStudioServer failing(c.identity);
        ASSERT_TRUE(failing.listen());
        failing.setExpectedApiKey(kKey);
        failing.setHandshake(c.handshake);
        if (c.refusalStatus == 429)
            failing.setRefusal(429, "Too Many Requests");
        errors.clear();
        GoogleAiStudioLiveSession studio({.apiKey = kKey,
                                          .preferences = &preferences,
                                          .server = c.listening ? failing.url() : addressNothingListensAt(),
                                          .clock = &clock,
                                          .tls = test::clientTlsConfigurationTrustingTestAuthority()},
                                         {.onError = [this](const QString& text) { errors << text; },
                                          .onStatus = [this](const QString& text) { statuses << text; }});

        // The clock stands still, so the 20 s connection limit cannot run out: only the
        // socket's own failure can end the start.
        std::optional<QString> failure;
        try {
            runTask(studio.start());
        } catch (const Exception& e) {
            failure = e.message();
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->startsWith(c.start) && failure->contains(c.cause, Qt::CaseInsensitive))
            << failure->toStdString();
        EXPECT_FALSE(failure->contains(QStringLiteral("::"))) << failure->toStdString();
        EXPECT_FALSE(failure->contains(QStringLiteral("AIza"))) << failure->toStdString();
        EXPECT_THAT(errors, IsEmpty());
        EXPECT_THAT(statuses, IsEmpty());
        EXPECT_EQ(failing.connectionCount(), 0);
        EXPECT_EQ(failing.refusedConnectionCount(), c.handshake == FakeStudioServer::Handshake::Refuse ? 1 : 0);
        EXPECT_THAT(failing.problems(), IsEmpty());
        runTask(studio.close());
    }
}

TEST_F(StudioSessionTest, StartFailsWhenTheConnectionTimesOutOrTheSetupFails)
{
    struct Case {
        const char* name;
        FakeStudioServer::Handshake handshake;
        std::function<void(FakeStudioServer&)> onSetup;
        QString expected;
        bool reportedToo; // also passed to onError
    };
    const Case cases[] = {
        {"handshake stalls",
         FakeStudioServer::Handshake::Stall,
         {},
         "The Google Live API did not answer within 20 seconds.",
         false},
        {"error object", FakeStudioServer::Handshake::Accept,
         [](FakeStudioServer& s) {
             s.send(R"({"error": {"code": 400, "message": "API key not valid: )" + kKey.toUtf8() + R"("}})");
         },
         "API key not valid: " + kMask, true},
        {"error object without a message", FakeStudioServer::Handshake::Accept,
         [](FakeStudioServer& s) { s.send(R"({"error": {"code": 500}, "setupComplete": {}})", Frame::Text); },
         "Google Live API error.", true},
        {"error text", FakeStudioServer::Handshake::Accept,
         [](FakeStudioServer& s) { s.send(R"({"error": "quota exhausted"})"); }, "quota exhausted", true},
        {"close", FakeStudioServer::Handshake::Accept,
         [](FakeStudioServer& s) { s.close(QWebSocketProtocol::CloseCodePolicyViolated, " models/x is not found "); },
         kClosed + fa("models/x is not found (کد 1008)"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStudioServer failing;
        ASSERT_TRUE(failing.listen());
        failing.setExpectedApiKey(kKey);
        failing.setExpectedTargetCode(QStringLiteral("fa"));
        failing.setHandshake(c.handshake);
        failing.onSetup = c.onSetup;
        errors.clear();
        GoogleAiStudioLiveSession studio({.apiKey = kKey,
                                          .preferences = &preferences,
                                          .server = failing.url(),
                                          .clock = &clock,
                                          .tls = test::clientTlsConfigurationTrustingTestAuthority()},
                                         {.onError = [this](const QString& text) { errors << text; },
                                          .onStatus = [this](const QString& text) { statuses << text; }});

        auto started = studio.start();
        if (c.handshake == FakeStudioServer::Handshake::Stall) {
            ASSERT_TRUE(processEventsUntil([&] { return failing.stalledConnectionCount() == 1; }));
            clock.advance(19999ms);
            ASSERT_TRUE(processEventsUntil([&] { return failing.stalledConnectionCount() == 1; }, 50ms));
            clock.advance(1ms);
        }
        std::optional<QString> failure;
        try {
            runTask(std::move(started));
        } catch (const Exception& e) {
            failure = e.message();
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, c.expected);
        if (c.reportedToo)
            EXPECT_THAT(errors, ElementsAre(*failure));
        else
            EXPECT_THAT(errors, IsEmpty());
        EXPECT_THAT(statuses, IsEmpty());
        EXPECT_THAT(failing.problems(), IsEmpty());
        runTask(studio.close());
    }
}

TEST_F(StudioSessionTest, ReportsLaterServerErrorsAndUnreadableMessagesAndGoesOn)
{
    struct Case {
        const char* name;
        QByteArray message;
        Frame frame;
        QString expected; // exact, or for unreadable messages the start
    };
    const Case cases[] = {
        {"error object", R"({"error": {"message": "Internal error"}})", Frame::Binary, "Internal error"},
        {"error of another type", R"({"error": 503})", Frame::Text, "503"},
        {"not JSON", "<html>502</html>", Frame::Text, kUnreadable},
        {"binary frame that is not UTF-8", "{\"serverContent\": \"\xff\xfe\"}", Frame::Binary, kUnreadable},
        {"audio that is not base64", R"({"serverContent": {"modelTurn": {"parts": [{"inlineData": {"data": "@@"}}]}}})",
         Frame::Binary, kUnreadable},
        {"error nested a hundred thousand deep",
         R"({"error": )" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}", Frame::Text, kUnreadable},
    };
    startStreaming();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        deliver({c.message}, c.frame);
        ASSERT_EQ(errors.size(), 1);
        if (c.expected == kUnreadable)
            EXPECT_TRUE(errors[0].startsWith(kUnreadable) && errors[0].size() > kUnreadable.size())
                << errors[0].toStdString();
        else
            EXPECT_EQ(errors[0], c.expected);
    }

    // A parse failure quotes the text it stopped at; the key in it is masked.
    errors.clear();
    deliver({R"({"serverContent": ")" + kKey.toUtf8()}, Frame::Text);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(kUnreadable) && errors[0].contains(kMask)) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(kKey));

    expectAudioArrives(kChunkA);
    EXPECT_THAT(statuses, IsEmpty());
}

// A close that a new connection cannot mend ends the session: its reason is reported,
// the owner is told, nothing connects again and later audio is dropped.
TEST_F(StudioSessionTest, AnEndThatANewConnectionCannotMendEndsTheSession)
{
    struct Case {
        const char* name;
        std::function<void(FakeStudioServer&)> end;
        QString expected;
    };
    const Case cases[] = {
        {"normal end with a reason",
         [](FakeStudioServer& s) { s.close(QWebSocketProtocol::CloseCodeNormal, "  Session ended  "); },
         kClosed + fa("Session ended (کد 1000)")},
        {"invalid argument",
         [](FakeStudioServer& s) { s.close(QWebSocketProtocol::CloseCodeWrongDatatype, "Location not supported"); },
         kClosed + fa("Location not supported (کد 1007)")},
        {"policy without a reason", [](FakeStudioServer& s) { s.close(QWebSocketProtocol::CloseCodePolicyViolated); },
         kClosed + kCloseCode + "1008"},
        {"internal error that blames the quota",
         [](FakeStudioServer& s) {
             s.close(QWebSocketProtocol::CloseCodeBadOperation, "You exceeded your current quota.");
         },
         kClosed + fa("You exceeded your current quota. (کد 1011)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startStreaming();
        errors.clear();
        endings = 0;
        const int connections = server.connectionCount();
        c.end(server);
        ASSERT_TRUE(processEventsUntil([&] { return endings == 1; }, 3s)) << errors.join('|').toStdString();
        EXPECT_THAT(errors, ElementsAre(c.expected));
        session->sendAudio(kChunkA);
        clock.advance(10s);
        EXPECT_FALSE(processEventsUntil([&] { return server.connectionCount() > connections; }, 50ms));
        EXPECT_THAT(statuses, IsEmpty());
        EXPECT_EQ(endings, 1);
        runTask(session->close());
    }
    EXPECT_THAT(server.audioChunks(), IsEmpty());
}

// After a failure on the server's side or a cut connection, the session connects again
// after a pause with the same setup. The turn in progress keeps its line, the audio
// captured meanwhile reaches the next connection in order, and nothing is reported.
TEST_F(StudioSessionTest, ConnectsAgainAfterAnUnexpectedEnd)
{
    struct Case {
        const char* name;
        std::function<void(FakeStudioServer&)> end;
    };
    const Case cases[] = {
        {"internal error without a reason",
         [](FakeStudioServer& s) { s.close(QWebSocketProtocol::CloseCodeBadOperation); }},
        {"internal error with a reason",
         [](FakeStudioServer& s) {
             s.close(QWebSocketProtocol::CloseCodeBadOperation, "Internal error encountered.");
         }},
        {"no close frame", [](FakeStudioServer& s) { s.drop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startStreaming();
        transcripts.clear();
        deliver({R"({"serverContent": {"inputTranscription": {"text": "half a"}}})"});
        expectAudioArrives(kChunkA);
        const int connections = server.connectionCount();
        const auto chunksBefore = server.audioChunks().size();

        c.end(server);
        ASSERT_TRUE(processEventsUntil([&] { return !statuses.isEmpty(); }, 3s));
        EXPECT_THAT(statuses, ElementsAre(reconnectingIn(1)));
        session->sendAudio(kChunkB); // held for the next connection
        session->sendAudio(kChunkA);
        clock.advance(999ms);
        EXPECT_FALSE(processEventsUntil([&] { return server.connectionCount() > connections; }, 50ms));
        EXPECT_THAT(transcripts, ElementsAre(Transcript{"half a", ""})) << "the turn so far keeps its line";

        clock.advance(1ms);
        ASSERT_TRUE(processEventsUntil([&] { return server.audioChunks().size() == chunksBefore + 2; }));
        EXPECT_EQ(server.audioChunks().mid(chunksBefore), (QList<QByteArray>{kChunkB, kChunkA}));
        EXPECT_EQ(server.audioConnections().last(), connections + 1);
        EXPECT_EQ(server.setupMessages().size(), connections + 1) << "the fake compared it with the expected setup";
        EXPECT_THAT(statuses, ElementsAre(reconnectingIn(1), kConnected));
        expectAudioArrives(kChunkB);
        EXPECT_THAT(errors, IsEmpty());
        EXPECT_EQ(endings, 0);
        runTask(session->close());
    }
}

// The pauses grow 1, 2, 4 s; a fourth unexpected end within the minute ends the session
// with the close's reason.
TEST_F(StudioSessionTest, GivesUpAfterThreeReconnectionsInAMinute)
{
    startStreaming();
    for (const int pause : {1, 2, 4}) {
        SCOPED_TRACE(pause);
        statuses.clear();
        const int connections = server.connectionCount();
        server.close(QWebSocketProtocol::CloseCodeBadOperation);
        ASSERT_TRUE(processEventsUntil([&] { return !statuses.isEmpty(); }, 3s));
        EXPECT_THAT(statuses, ElementsAre(reconnectingIn(pause)));
        clock.advance(std::chrono::seconds(pause) - 1ms);
        EXPECT_FALSE(processEventsUntil([&] { return server.connectionCount() > connections; }, 50ms));
        clock.advance(1ms);
        ASSERT_TRUE(processEventsUntil([&] { return statuses.size() == 2; }));
        EXPECT_EQ(statuses.last(), kConnected);
        clock.advance(10s);
    }
    statuses.clear();
    server.close(QWebSocketProtocol::CloseCodeBadOperation);
    ASSERT_TRUE(processEventsUntil([&] { return endings == 1; }, 3s));
    EXPECT_THAT(errors, ElementsAre(kClosed + kCloseCode + "1011"));
    EXPECT_THAT(statuses, IsEmpty());
    clock.advance(1min);
    EXPECT_FALSE(processEventsUntil([&] { return server.connectionCount() > 4; }, 50ms));
}

// A reconnection that does not get through ends the session with its own failure.
TEST_F(StudioSessionTest, AReconnectionThatFailsEndsTheSession)
{
    struct Case {
        const char* name;
        std::function<void(FakeStudioServer&)> fault; // for the connections after the first
        QString expected;                             // exact, or the start of the text
    };
    const Case cases[] = {
        {"closed at its setup",
         [](FakeStudioServer& s) {
             s.onSetup = [](FakeStudioServer& next) {
                 next.close(QWebSocketProtocol::CloseCodePolicyViolated, "API key not valid.");
             };
         },
         kClosed + fa("API key not valid. (کد 1008)")},
        {"error instead of the setup's answer",
         [](FakeStudioServer& s) {
             s.onSetup = [](FakeStudioServer& next) { next.send(R"({"error": {"message": "Unavailable"}})"); };
         },
         "Unavailable"},
        {"setup never answered", [](FakeStudioServer& s) { s.onSetup = {}; },
         "The Google Live API did not answer within 20 seconds."},
        // Last: the server stays down.
        {"nothing listens any more", [](FakeStudioServer& s) { s.stopListening(); }, kCannotConnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.onSetup = [](FakeStudioServer& s) { s.send(R"({"setupComplete": {}})"); };
        startStreaming();
        errors.clear();
        endings = 0;
        const int connections = server.connectionCount();
        c.fault(server);
        server.drop();
        ASSERT_TRUE(processEventsUntil([&] { return !statuses.isEmpty(); }, 3s));
        session->sendAudio(kChunkA);
        clock.advance(1s);
        if (c.expected.startsWith(QStringLiteral("The Google Live API did not answer"))) {
            ASSERT_TRUE(processEventsUntil([&] { return server.setupMessages().size() == connections + 1; }));
            clock.advance(35s);
        }
        ASSERT_TRUE(processEventsUntil([&] { return endings == 1; }, 3s)) << errors.join('|').toStdString();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(c.expected)) << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains(QStringLiteral("::"))) << errors[0].toStdString();
        EXPECT_THAT(statuses, ElementsAre(reconnectingIn(1)));
        runTask(session->close());
    }
    EXPECT_THAT(server.audioChunks(), IsEmpty());
}

TEST_F(StudioSessionTest, CloseHandsOnThePendingTurnOnceAndEndsWithCode1000)
{
    startStreaming();
    deliver(
        {R"({"serverContent": {"inputTranscription": {"text": "unfinished"}, "outputTranscription": {"text": "half"}}})"});
    runTask(session->close());
    EXPECT_THAT(transcripts, ElementsAre(Transcript{"unfinished", "half"}));
    ASSERT_TRUE(processEventsUntil([&] { return server.connectionEnded(); }));
    EXPECT_EQ(server.clientCloseCode(), 1000);

    session->sendAudio(kChunkA);
    clock.advance(1s);
    runTask(session->close());
    EXPECT_EQ(transcripts.size(), 1u);
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_THAT(statuses, IsEmpty());
    EXPECT_THAT(server.audioChunks(), IsEmpty());
}

// The service ends a connection a while after announcing it with goAway. Three
// handovers: with a turn in progress on the old connection, without one, and with the
// server closing the old connection (1001) before the next one is set up. Nothing is
// reported, the turn keeps its line, and every captured chunk arrives once, in order.
TEST_F(StudioSessionTest, MovesToTheNextConnectionWhenTheServerAnnouncesItsEnd)
{
    std::vector<int> closes;
    server.onDisconnected = [&](int code) { closes.push_back(code); };
    startStreaming();
    QList<QByteArray> chunks;
    const auto capture = [&] {
        chunks << QByteArray::number(chunks.size()).rightJustified(4, '0');
        session->sendAudio(chunks.last());
    };
    // Captures a chunk whenever the last one has arrived, until `done`.
    const auto captureUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        return processEventsUntil(
            [&] {
                if (server.audioChunks().size() == chunks.size())
                    capture();
                return done();
            },
            limit);
    };
    const QByteArray goAway = R"({"goAway": {"timeLeft": "2s"}})";

    // 1. The old connection finishes its turn after the audio has moved on.
    QWebSocket* first = server.newestConnection();
    server.send(R"({"serverContent": {"inputTranscription": {"text": "good"}}})");
    server.send(goAway);
    ASSERT_TRUE(captureUntil([&] { return server.audioConnections().contains(2); }));
    EXPECT_TRUE(closes.empty()) << "the turn in progress keeps the old connection";
    server.send(first, R"({"serverContent": {"outputTranscription": {"text": "خوب"}, "turnComplete": true}})");
    ASSERT_TRUE(captureUntil([&] { return closes.size() == 1; }));
    EXPECT_EQ(closes[0], 1000);
    EXPECT_THAT(transcripts, ElementsAre(Transcript{"good", fa("خوب")}));

    // 2. Nothing in progress: the old connection is closed once the audio has moved.
    server.send(goAway);
    ASSERT_TRUE(captureUntil([&] { return server.audioConnections().contains(3) && closes.size() == 2; }));
    EXPECT_EQ(closes[1], 1000);
    clock.advance(2s); // the old connections' time is up: nothing else happens
    ASSERT_TRUE(processEventsUntil([&] { return server.audioChunks().size() == chunks.size(); }));

    // 3. The server ends the old connection before the next one is set up: what is
    // captured meanwhile waits for the next one. (Nothing is captured between the end and
    // the moment the session sees it: a chunk on its way then is lost, as on any network.)
    server.onSetup = {};
    server.send(goAway);
    server.close(QWebSocketProtocol::CloseCodeGoingAway);
    ASSERT_TRUE(processEventsUntil([&] { return closes.size() == 3 && server.setupMessages().size() == 4; }));
    capture();
    capture();
    server.send(R"({"setupComplete": {}})");
    ASSERT_TRUE(captureUntil([&] { return server.audioConnections().count(4) >= 3; }));
    ASSERT_TRUE(processEventsUntil([&] { return server.audioChunks().size() == chunks.size(); }));

    EXPECT_EQ(server.audioChunks(), chunks) << "every chunk once, in order";
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_EQ(server.connectionCount(), 4);
}

TEST_F(StudioSessionTest, CloseDuringStartEndsStartQuietly)
{
    server.onSetup = {};
    auto started = makeSession().start();
    ASSERT_TRUE(processEventsUntil([&] { return server.setupMessages().size() == 1; }));
    runTask(session->close());
    runTask(std::move(started));
    EXPECT_THAT(statuses, IsEmpty());
    EXPECT_THAT(errors, IsEmpty());
    // The close may still be on its way (through a TLS front, one hop more).
    ASSERT_TRUE(processEventsUntil([&] { return server.clientCloseCode().has_value(); }));
    EXPECT_EQ(server.clientCloseCode(), 1000);
}

} // namespace
} // namespace quorlin
