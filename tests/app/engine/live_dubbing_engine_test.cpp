// The engine through the real channel layer with a scripted host, the real
// GoogleAiService against the local HTTPS fake, and the real studio session against the
// local Live API fake. Time-based rules run on a virtual clock.

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <gmock/gmock.h>

#include "app/core/exception.h"
#include "app/engine/live_dubbing_engine.h"
#include "channel/contract.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/audio_stand_in.h"
#include "tests/support/engine_environment.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/fake_platform_host.h"
#include "tests/support/fake_studio_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using quorlin::test::FakeEndpoint;
using quorlin::test::FakeResponse;
using quorlin::test::processEventsUntil;
using quorlin::test::runTask;
using testing::ElementsAre;
using testing::ElementsAreArray;
namespace shapes = quorlin::test::google_shapes;

const QString listening = QStringLiteral("Listening to system audio");
const QString recognising = QStringLiteral("Recognising and translating speech");
const QString stopped = QStringLiteral("Stopped");
const QString ready = QStringLiteral("Ready for the next speech");

constexpr qsizetype second = test::capturedBytes(1s);

QByteArray loud(qsizetype bytes)
{
    return test::alternatingPcm(bytes, 1000);
}
QByteArray quiet(qsizetype bytes)
{
    return test::alternatingPcm(bytes, 0);
}

using AudioStream = test::AudioStreamStandIn;

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(google.listen()) << google.errorString().toStdString();
        messenger.setStreamHandler(channel::audioChannelName, audio);
    }

    // Work still in progress (an utterance being processed) keeps the engine alive; let it
    // end before the fakes and callbacks it uses go away.
    void TearDown() override
    {
        std::weak_ptr<LiveDubbingEngine> last = engine;
        engine.reset();
        EXPECT_TRUE(processEventsUntil([&] { return last.expired(); }));
    }

    std::shared_ptr<LiveDubbingEngine> makeEngine()
    {
        EngineEnvironment environment = test::fakeServicesEnvironment(google.origin(), studio.url());
        environment.messenger = &messenger;
        environment.clock = &clock;
        environment.onUsage = [this](const UsageCounts& delta) { usage += delta; };
        environment.usageStop = [this]() -> std::optional<QString> {
            if (usageLimit && usageLimit(usage))
                return QStringLiteral("limit reached");
            return std::nullopt;
        };
        engine = LiveDubbingEngine::create(
            preferences, "cloud-key", "studio-key", "custom-key",
            [this](const TranscriptLine& line) {
                lines.push_back(line);
                log.push_back("line " + line.translatedText);
            },
            [this](const QString& status) {
                statuses.push_back(status);
                log.push_back("status " + status);
            },
            [this](const QString& error) {
                errors.push_back(error);
                log.push_back("error " + error);
            },
            environment);
        return engine;
    }

    void startCloudEngine()
    {
        makeEngine();
        runTask(engine->start());
        ASSERT_TRUE(audio->sink);
    }

    // Starts the cloud path and speaks for a second; the pause after it ends the utterance.
    void startCloudEngineAndSpeakASecond()
    {
        startCloudEngine();
        capture(loud(second));
        clock.advance(1100ms);
    }

    // Sends one captured chunk the way the capture thread does and lets it arrive.
    void capture(const QByteArray& chunk)
    {
        ASSERT_TRUE(audio->sink);
        audio->sink->success(channel::Bytes(chunk.begin(), chunk.end()));
        QCoreApplication::processEvents();
    }

    int countOf(const QString& status) const
    {
        return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
    }

    // Cheap enough to be looked at after every event, unlike the sizes, which read the bodies.
    std::size_t recognitionCount() const { return google.requestsTo(FakeEndpoint::SpeechRecognize).size(); }

    std::vector<qsizetype> recognisedSizes() const
    {
        std::vector<qsizetype> sizes;
        for (const auto& request : google.requestsTo(FakeEndpoint::SpeechRecognize)) {
            const auto content = request.json()["audio"]["content"].get<std::string>();
            sizes.push_back(QByteArray::fromBase64(QByteArray::fromStdString(content)).size());
        }
        return sizes;
    }

    std::vector<channel::MethodCall> callsOf(const std::string& method) const
    {
        std::vector<channel::MethodCall> calls;
        for (const auto& call : host.calls)
            if (call.method == method)
                calls.push_back(call);
        return calls;
    }

    static const channel::Bytes& dataOf(const channel::MethodCall& call)
    {
        return *call.arguments.as<channel::ValueMap>()->at("data").as<channel::Bytes>();
    }

    void answerRecognitionWithNothing()
    {
        google.setHandler(FakeEndpoint::SpeechRecognize,
                          [](const test::RecordedRequest&) { return FakeResponse::json(nlohmann::json::object()); });
    }

    test::ManualClock clock;
    channel::Messenger messenger{channel::qtMainThreadExecutor(QCoreApplication::instance())};
    test::FakePlatformHost host{messenger};
    std::shared_ptr<AudioStream> audio = std::make_shared<AudioStream>();
    test::FakeGoogleServices google;
    test::FakeStudioServer studio;
    AppPreferences preferences;
    std::shared_ptr<LiveDubbingEngine> engine;
    std::vector<TranscriptLine> lines;
    std::vector<QString> statuses;
    std::vector<QString> errors;
    std::vector<QString> log;
    UsageCounts usage;
    std::function<bool(const UsageCounts&)> usageLimit; // none: no limit
};

// ---- segmentation ------------------------------------------------------------------

struct Step {
    enum Kind { Loud, Quiet, AtThreshold, Wait } kind;
    qsizetype amount; // bytes, or milliseconds for Wait
};

struct SegmentationCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<qsizetype> utterances;
};

class SegmentationTest : public EngineTest, public testing::WithParamInterface<SegmentationCase> {};

TEST_P(SegmentationTest, CutsUtterancesAtPausesAndAtTenSeconds)
{
    answerRecognitionWithNothing();
    startCloudEngine();
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Loud:
            capture(loud(step.amount));
            break;
        case Step::Quiet:
            capture(quiet(step.amount));
            break;
        case Step::AtThreshold:
            capture(test::alternatingPcm(step.amount, 260));
            break;
        case Step::Wait:
            clock.advance(std::chrono::milliseconds(step.amount));
            break;
        }
    }
    const auto expected = GetParam().utterances;
    EXPECT_EQ(countOf(recognising), static_cast<int>(expected.size())) << GetParam().what;
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() >= expected.size(); })) << GetParam().what;
    EXPECT_THAT(recognisedSizes(), ElementsAreArray(expected)) << GetParam().what;
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Audio, SegmentationTest,
    testing::Values(
        // The silence check runs every 220 ms from the start: at 880 ms a chunk from 30 ms
        // ago is exactly 850 ms old, one from 29 ms 851 ms old.
        SegmentationCase{"850 ms is not yet a pause", {{Step::Wait, 30}, {Step::Loud, second}, {Step::Wait, 850}}, {}},
        SegmentationCase{"851 ms is", {{Step::Wait, 29}, {Step::Loud, second}, {Step::Wait, 851}}, {second}},
        SegmentationCase{"850 ms pause closes at the next check",
                         {{Step::Wait, 30}, {Step::Loud, second}, {Step::Wait, 1070}},
                         {second}},
        SegmentationCase{"rms of exactly 260 is not speech", {{Step::AtThreshold, 2 * second}, {Step::Wait, 2000}}, {}},
        SegmentationCase{
            "an odd-length chunk is buffered whole", {{Step::Loud, second + 1}, {Step::Wait, 1100}}, {second + 1}},
        SegmentationCase{"speech under a second is dropped",
                         {{Step::Loud, second - 2}, {Step::Wait, 1100}, {Step::Loud, second}, {Step::Wait, 1100}},
                         {second}},
        SegmentationCase{"quiet audio before speech is its head",
                         {{Step::Quiet, second / 2}, {Step::Loud, second}, {Step::Wait, 1100}},
                         {second * 3 / 2}},
        SegmentationCase{"ten seconds of speech are cut with the crossing chunk",
                         {{Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000},
                          {Step::Loud, 30000}},
                         {330000}},
        SegmentationCase{
            "ten seconds of quiet are discarded",
            {{Step::Quiet, 5 * second}, {Step::Quiet, 5 * second}, {Step::Loud, second}, {Step::Wait, 1100}},
            {second}}));

// ---- the cloud pipeline ---------------------------------------------------------------

// A diarized answer as the service gives it for speech of several turns: a result per
// turn whose words carry no speaker, then a last result with every word and its speaker.
nlohmann::json diarized(const std::vector<std::vector<shapes::Word>>& turns)
{
    nlohmann::json results = nlohmann::json::array();
    nlohmann::json everyWord = nlohmann::json::array();
    const auto offset = [](double seconds) { return QString::number(seconds, 'f', 3).toStdString() + "s"; };
    for (const auto& turn : turns) {
        QStringList transcript;
        nlohmann::json words = nlohmann::json::array();
        for (const auto& w : turn) {
            transcript << w.word;
            nlohmann::json word = {
                {"startTime", offset(w.start)}, {"endTime", offset(w.end)}, {"word", w.word.toStdString()}};
            words.push_back(word);
            word["speakerTag"] = w.speaker;
            everyWord.push_back(word);
        }
        results.push_back({{"alternatives", {{{"transcript", transcript.join(' ').toStdString()}, {"words", words}}}}});
    }
    results.push_back({{"alternatives", {{{"words", everyWord}}}}});
    return {{"results", results}};
}

class CloudPipelineTest : public EngineTest {
protected:
    void answerOneUtterance(const std::vector<shapes::Word>& words, const std::vector<QString>& translations,
                            const QByteArray& dubAudio)
    {
        google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(shapes::recognizeResponse(words)));
        for (const auto& translation : translations) {
            google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText(translation)));
            google.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(dubAudio)));
        }
    }

    // One utterance recognised as three runs, speakers 1, 2, 1: "one", "two", "three".
    void recognizeThreeRuns()
    {
        google.enqueue(
            FakeEndpoint::SpeechRecognize,
            FakeResponse::json(diarized({{{"one", 0.1, 0.2, 1}}, {{"two", 0.3, 0.4, 2}}, {{"three", 0.5, 0.6, 1}}})));
    }

    // From now, when the dubs have just been handed over, capture is dropped for `guard`
    // and kept from then on: speech 1 ms before its end is not heard, speech at its end is.
    void expectCaptureDroppedFor(std::chrono::milliseconds guard)
    {
        const auto dubbedAt = clock.now();
        clock.advance(guard - 1ms);
        capture(loud(second)); // the dub echoing back: dropped, and not speech either
        clock.advance(1ms);
        ASSERT_EQ(clock.now(), dubbedAt + guard);
        capture(loud(second)); // exactly at the end of the guard: kept
        clock.advance(1100ms);
        ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 2; }));
        EXPECT_THAT(recognisedSizes(), ElementsAre(second, second));
    }

    // Translations that say which text they translate, whatever order the requests come in.
    static FakeResponse translateWithPrefix(const test::RecordedRequest& request)
    {
        const auto text = request.json()["contents"][0]["parts"][0]["text"].get<std::string>();
        return FakeResponse::json(shapes::geminiText(QString::fromStdString("t-" + text)));
    }

    static QByteArray wave(const QByteArray& pcmData)
    {
        return "RIFF" + QByteArray(4, '\0') + "WAVE" + QByteArray(32, '\0') + pcmData;
    }
};

TEST_F(CloudPipelineTest, EachSpeakerRunIsTranslatedShownAndSpokenInTurn)
{
    const QByteArray dub = QByteArray(4800, '\x11');
    google.enqueue(
        FakeEndpoint::SpeechRecognize,
        FakeResponse::json(diarized(
            {{{"Hello", 0.1, 0.4, 1}, {"there", 0.5, 0.8, 1}}, {{"Hi", 1.0, 1.3, 2}}, {{"Bye", 1.4, 1.45, 1}}})));
    const std::vector<QString> translations{QString::fromUtf8("سلام آنجا"), QString::fromUtf8("درود"),
                                            QString::fromUtf8("بدرود")};
    for (const auto& translation : translations) {
        google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText(translation)));
        google.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(wave(dub))));
    }
    startCloudEngine();
    // Opened at the start: one for each request that may be in flight, two per service.
    ASSERT_TRUE(processEventsUntil([&] { return google.encryptedConnectionCount() == 6; }));
    capture(loud(test::capturedBytes(1500ms)));
    clock.advance(1100ms);
    preferences.dubbedVolume = 0.5; // read at each use
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].sourceText, "Hello there");
    EXPECT_EQ(lines[0].translatedText, translations[0]);
    EXPECT_EQ(lines[0].speaker, QStringLiteral("Speaker 1"));
    EXPECT_EQ(lines[1].speaker, QStringLiteral("Speaker 2"));
    EXPECT_EQ(lines[2].speaker, QStringLiteral("Speaker 1"));
    EXPECT_EQ(lines[0].gender, "FEMALE") << "a period of two samples is a high pitch";
    EXPECT_EQ(lines[0].createdAt, clock.currentDateTime());

    // Runs are translated and synthesised two at a time; each kind of request still goes
    // out in the runs' order, and every synthesis speaks its own run's translation.
    std::vector<std::string> translated;
    for (const auto& request : google.requestsTo(FakeEndpoint::GeminiGenerateContent))
        translated.push_back(request.json()["contents"][0]["parts"][0]["text"].get<std::string>());
    EXPECT_THAT(translated, ElementsAre("Hello there", "Hi", "Bye"));
    EXPECT_EQ(google.connectionCount(), 6) << "the connections opened at the start served every request";
    std::vector<QString> spoken;
    for (const auto& request : google.requestsTo(FakeEndpoint::GeminiInteractions)) {
        spoken.push_back(QString::fromStdString(request.json().dump()));
        EXPECT_EQ(request.json()["generation_config"]["speech_config"][0]["voice"], "Kore")
            << "without a voice per speaker, the standard voice of the gender";
    }
    EXPECT_EQ(lines[0].voice, QString());
    ASSERT_EQ(spoken.size(), 3u);
    for (std::size_t i = 0; i < spoken.size(); ++i)
        EXPECT_TRUE(spoken[i].contains(translations[i])) << spoken[i].toStdString();
    const auto plays = callsOf("playPcm");
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(dataOf(plays[0]), channel::Bytes(dub.begin(), dub.end())) << "the WAVE header is removed";
    EXPECT_EQ(plays[0].arguments.as<channel::ValueMap>()->at("sampleRate"), channel::Value(24000));
    EXPECT_EQ(plays[0].arguments.as<channel::ValueMap>()->at("volume"), channel::Value(0.5));
    EXPECT_THAT(log, ElementsAre("status " + listening, "status " + recognising, "line " + translations[0],
                                 "line " + translations[1], "line " + translations[2], "status " + ready));
}

// Two speakers of very different pitch: a high woman and a low man, one second each.
TEST_F(CloudPipelineTest, AVoicePerSpeakerFollowsEachRunsPitch)
{
    preferences.voicePerSpeaker = true;
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(diarized({{{"Hello", 0.1, 0.8, 1}}, {{"Hi", 1.1, 1.9, 2}}})));
    for (int run = 0; run < 2; ++run) {
        google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
        google.enqueue(FakeEndpoint::GeminiInteractions,
                       FakeResponse::json(shapes::interactionsAudio(QByteArray(4800, '\x11'))));
    }
    startCloudEngine();
    capture(test::sinePcm(250, 16000, 3000) + test::sinePcm(90, 16000, 3000));
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].gender, "FEMALE");
    EXPECT_EQ(lines[0].voice, "Leda");
    EXPECT_EQ(lines[1].gender, "MALE");
    EXPECT_EQ(lines[1].voice, "Algenib");
    std::vector<std::string> voices;
    for (const auto& request : google.requestsTo(FakeEndpoint::GeminiInteractions))
        voices.push_back(request.json()["generation_config"]["speech_config"][0]["voice"].get<std::string>());
    EXPECT_THAT(voices, ElementsAre("Leda", "Algenib"));
}

// Each line knows where its speech lies in the session (for subtitles), and its dub's delay
// runs from the utterance's close to the dub handed to the host. The fake services take
// their time on the virtual clock.
TEST_F(CloudPipelineTest, LinesCarryTheirSpeechTimesAndTheDelayOfTheirDub)
{
    clock.advance(60s); // the session starts a minute into the clock
    const QByteArray dub = wave(QByteArray(4800, '\x11'));
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(diarized({{{"Hello", 2.1, 2.8, 1}}, {{"Hi", 3.0, 3.4, 2}}})).after(clock, 400ms));
    for (int run = 0; run < 2; ++run) {
        google.enqueue(FakeEndpoint::GeminiGenerateContent,
                       FakeResponse::json(shapes::geminiText(QStringLiteral("salam"))).after(clock, 300ms));
        google.enqueue(FakeEndpoint::GeminiInteractions,
                       FakeResponse::json(shapes::interactionsAudio(dub)).after(clock, 600ms));
    }
    startCloudEngine();
    std::vector<std::pair<quint64, std::chrono::milliseconds>> delays;
    engine->setDelayCallback([&](quint64 id, std::chrono::milliseconds delay) { delays.emplace_back(id, delay); });
    const auto requests = [&](std::size_t recognitions, std::size_t translations, std::size_t syntheses) {
        return processEventsUntil([&] {
            return recognitionCount() == recognitions
                   && google.requestsTo(FakeEndpoint::GeminiGenerateContent).size() == translations
                   && google.requestsTo(FakeEndpoint::GeminiInteractions).size() == syntheses;
        });
    };

    // Capture in real time, 100 ms a chunk: 2 s quiet, 1.5 s of speech, quiet. The check
    // at 4,400 ms finds 900 ms of quiet and closes the utterance.
    for (int chunk = 0; chunk < 44; ++chunk) {
        clock.advance(100ms);
        capture(chunk >= 20 && chunk < 35 ? loud(3200) : quiet(3200));
    }
    ASSERT_EQ(countOf(recognising), 1);
    // Recognition 400 ms, then translation 300 ms and synthesis 600 ms, both runs at once.
    ASSERT_TRUE(requests(1, 0, 0));
    clock.advance(400ms);
    ASSERT_TRUE(requests(1, 2, 0));
    clock.advance(300ms);
    ASSERT_TRUE(requests(1, 2, 2));
    clock.advance(600ms);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].spokenFrom, 2100ms);
    EXPECT_EQ(lines[0].spokenUntil, 2800ms);
    EXPECT_EQ(lines[1].spokenFrom, 3000ms);
    EXPECT_EQ(lines[1].spokenUntil, 3400ms);
    EXPECT_NE(lines[0].id, lines[1].id);
    EXPECT_THAT(delays, ElementsAre(std::pair{lines[0].id, 1300ms}, std::pair{lines[1].id, 1300ms}));
}

TEST_F(CloudPipelineTest, WithoutWordsOneRunHoldsTheJoinedTranscripts)
{
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::parse(R"({"results":[
        {"alternatives":[{"transcript":"good evening","words":[]}]},
        {"alternatives":[{"transcript":" and welcome "}]}]})")));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(QByteArray(100, 1))));
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1; }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].sourceText, "good evening and welcome");
    EXPECT_EQ(lines[0].speaker, QStringLiteral("Speaker 1"));
    EXPECT_EQ(lines[0].gender, "FEMALE");
}

TEST_F(CloudPipelineTest, TheEchoGuardDropsCaptureWhileTheDubPlays)
{
    // 48,000 bytes of synthesised audio play for one second: the intake is deaf for 1,400 ms.
    answerOneUtterance({{"Hello", 0.1, 0.4, 1}}, {"salam"}, QByteArray(test::dubBytes(1s), '\x01'));
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(processEventsUntil([&] { return !callsOf("playPcm").empty(); }));
    expectCaptureDroppedFor(1400ms);
}

TEST_F(CloudPipelineTest, TheEchoGuardLastsUntilTheLastQueuedClipHasPlayed)
{
    // Three runs whose one-second clips are handed over at the same moment: the host
    // plays them one after another, so the intake stays deaf for three seconds plus 400 ms.
    recognizeThreeRuns();
    for (const char* translation : {"yek", "do", "se"}) {
        google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText(translation)));
        google.enqueue(FakeEndpoint::GeminiInteractions,
                       FakeResponse::json(shapes::interactionsAudio(QByteArray(test::dubBytes(1s), '\x01'))));
    }
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("playPcm").size() == 3; }));
    expectCaptureDroppedFor(3400ms); // the third clip echoing back is dropped too
}

TEST_F(CloudPipelineTest, SpeechBeingCollectedWhenTheGuardStartsIsCutShort)
{
    // The dub arrives slowly, so the next speech is already being collected when the
    // guard starts; what follows during the guard is not buffered.
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(shapes::recognizeResponse({{"Hello", 0.1, 0.4, 1}})));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiInteractions,
                   FakeResponse::json(shapes::interactionsAudio(QByteArray(test::dubBytes(1s), 1))).slowly(3, 200ms));
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));
    startCloudEngine();
    capture(loud(second));
    clock.advance(1100ms); // the first utterance goes to the pipeline at 1,100 ms
    capture(loud(second)); // the next speech starts at once
    ASSERT_TRUE(processEventsUntil([&] { return !callsOf("playPcm").empty(); }));
    clock.advance(500ms);
    capture(loud(second)); // during the guard: dropped
    clock.advance(400ms);  // the check at 1,980 ms finds 880 ms since the last loud chunk kept
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 2; }));
    EXPECT_THAT(recognisedSizes(), ElementsAre(second, second));
}

TEST_F(CloudPipelineTest, AFailedUtteranceIsReportedAndTheNextOneIsProcessed)
{
    // Three runs; the second one's synthesis fails. The third may be translated and even
    // synthesised meanwhile, but it is never shown or spoken.
    recognizeThreeRuns();
    google.setHandler(FakeEndpoint::GeminiGenerateContent, translateWithPrefix);
    google.setHandler(FakeEndpoint::GeminiInteractions, [](const test::RecordedRequest& request) {
        if (request.body.contains("\"t-two\""))
            return FakeResponse::htmlErrorPage(503);
        return FakeResponse::json(shapes::interactionsAudio(QByteArray(100, 1)));
    });
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));
    startCloudEngineAndSpeakASecond();
    clock.advance(500ms);  // past the echo guard of the first dub
    capture(loud(second)); // the next utterance, ended quietly after the failure
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty() && recognitionCount() == 2; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Exception: ")) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains("cloud-key"));
    EXPECT_EQ(countOf(ready), 0) << "a failed utterance does not report readiness";
    ASSERT_EQ(lines.size(), 2u) << "lines already shown stay; the third run is dropped";
    EXPECT_EQ(callsOf("playPcm").size(), 1u);
    EXPECT_EQ(lines[1].translatedText, "t-two");
}

// Translation 300 ms, synthesis 500 ms, clips of half a second: two runs are translated
// and synthesised at once and the third while they are, so each dub is ready before the
// one before it ends. Run after run, the second dub would come 300 ms late and the third
// 600 ms.
TEST_F(CloudPipelineTest, EachDubIsReadyBeforeTheOneBeforeItEnds)
{
    recognizeThreeRuns();
    for (const char* translation : {"yek", "do", "se"}) {
        google.enqueue(FakeEndpoint::GeminiGenerateContent,
                       FakeResponse::json(shapes::geminiText(translation)).after(clock, 300ms));
        google.enqueue(FakeEndpoint::GeminiInteractions,
                       FakeResponse::json(shapes::interactionsAudio(QByteArray(test::dubBytes(500ms), '\x01')))
                           .after(clock, 500ms));
    }
    std::vector<std::chrono::milliseconds> handedOver;
    host.on("playPcm", [&](const channel::Value&) {
        handedOver.push_back(clock.now());
        return channel::success();
    });
    const auto requests = [&](std::size_t translations, std::size_t syntheses) {
        return processEventsUntil(
            [&] {
                return google.requestsTo(FakeEndpoint::GeminiGenerateContent).size() == translations
                       && google.requestsTo(FakeEndpoint::GeminiInteractions).size() == syntheses;
            },
            5s);
    };
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(requests(2, 0)) << "no more than two translations at once";
    const auto start = clock.now();
    clock.advance(300ms);
    ASSERT_TRUE(requests(3, 2)) << "the third run is translated while the first two are synthesised";
    clock.advance(300ms);
    ASSERT_TRUE(requests(3, 2)) << "no more than two syntheses at once";
    clock.advance(200ms);
    ASSERT_TRUE(requests(3, 3));
    clock.advance(500ms);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1; }));

    ASSERT_THAT(handedOver, ElementsAre(start + 800ms, start + 800ms, start + 1300ms));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(errors.empty());
}

// The next utterance is recognised while one is, and while its runs are translated and
// synthesised; whichever answer comes first, lines and dubs keep the order of the speech.
TEST_F(CloudPipelineTest, UtterancesOverlapButLinesAndDubsKeepTheirOrder)
{
    const auto words = [](const char* word) {
        return FakeResponse::json(shapes::recognizeResponse({{word, 0.1, 0.4, 1}}));
    };
    google.enqueue(FakeEndpoint::SpeechRecognize, words("one").after(clock, 5000ms));
    google.enqueue(FakeEndpoint::SpeechRecognize, words("two").after(clock, 3000ms));
    google.enqueue(FakeEndpoint::SpeechRecognize, words("three"));
    google.setHandler(FakeEndpoint::GeminiGenerateContent, translateWithPrefix);
    google.setHandler(FakeEndpoint::GeminiInteractions, [](const test::RecordedRequest& request) {
        for (const char* said : {"t-one", "t-two", "t-three"})
            if (request.body.contains(QByteArray(said) + '"'))
                return FakeResponse::json(shapes::interactionsAudio(QByteArray(said).leftJustified(8, ' ')));
        return FakeResponse::raw(400, "{}");
    });
    host.on("playPcm", [&](const channel::Value& arguments) {
        const auto& data = *arguments.as<channel::ValueMap>()->at("data").as<channel::Bytes>();
        log.push_back(
            "dub "
            + QString::fromLatin1(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()))
                  .trimmed());
        return channel::success();
    });
    startCloudEngine();
    // Closed at 1,100 ms, 2,200 ms and 3,300 ms; the first two are sent at once.
    for (std::size_t utterance = 0; utterance < 3; ++utterance) {
        capture(loud(second));
        clock.advance(1100ms);
        ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == std::min<std::size_t>(utterance + 1, 2); }));
    }
    clock.advance(1900ms); // the second answer comes first
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 3; })) << "two recognitions at most";
    EXPECT_TRUE(google.requestsTo(FakeEndpoint::GeminiGenerateContent).empty()) << "nothing overtakes the first";
    clock.advance(900ms);
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 3 || !errors.empty(); }));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_THAT(log, ElementsAre("status " + listening, "status " + recognising, "status " + recognising,
                                 "status " + recognising, "line t-one", "dub t-one", "status " + ready, "line t-two",
                                 "dub t-two", "status " + ready, "line t-three", "dub t-three", "status " + ready));
}

// A slow service and a long monologue: utterances of 9.9 s each while the first two
// take a minute to be recognised. At most 30 s of speech waits, and what has waited more
// than 20 s since it was spoken goes unsent when its turn comes.
TEST_F(CloudPipelineTest, SpeechThatWaitsTooLongIsLeftOutUnsent)
{
    for (int slow = 0; slow < 2; ++slow)
        google.enqueue(FakeEndpoint::SpeechRecognize,
                       FakeResponse::json(nlohmann::json::object()).after(clock, std::chrono::minutes(1)));
    answerRecognitionWithNothing();
    startCloudEngine();
    for (int utterance = 0; utterance < 6; ++utterance) {
        for (int chunk = 0; chunk < 9; ++chunk)
            capture(loud(second));
        capture(loud(28800 + 2 * utterance)); // 9.9 s and a mark
        clock.advance(1100ms);
    }
    EXPECT_EQ(countOf(recognising), 6);
    EXPECT_EQ(statuses.back(), QStringLiteral("10 s of speech left out so that the dub keeps up with the sound"))
        << "the third utterance makes way for the sixth";
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 2; }));
    clock.advance(std::chrono::minutes(2));
    ASSERT_TRUE(processEventsUntil([&] { return statuses.back().startsWith("40 "); })) << statuses.back().toStdString();
    capture(loud(second));
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 3; }));
    const auto sizes = recognisedSizes(); // the first two went out together, in either order
    EXPECT_THAT(std::vector(sizes.begin(), sizes.begin() + 2), testing::UnorderedElementsAre(316800, 316802));
    EXPECT_EQ(sizes.back(), second) << "fresh speech is sent again";
    EXPECT_TRUE(errors.empty());
}

// Dubs already handed to the host play for 25 s: speech waiting to be sent meanwhile
// could not be heard dubbed within 20 s, so it is left out.
TEST_F(CloudPipelineTest, SpeechBehindALongQueuedDubIsLeftOut)
{
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(shapes::recognizeResponse({{"Hello", 0.1, 0.4, 1}})).after(clock, 4s));
    for (int slow = 0; slow < 2; ++slow)
        google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()).after(clock, 10s));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiInteractions,
                   FakeResponse::json(shapes::interactionsAudio(QByteArray(test::dubBytes(25s), '\x01'))));
    startCloudEngine();
    // Closed at 880 ms, 1,980 ms, 3,080 ms and 4,180 ms; the first two are sent at once.
    for (std::size_t utterance = 0; utterance < 4; ++utterance) {
        capture(loud(second));
        clock.advance(1100ms);
        ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == std::min<std::size_t>(utterance + 1, 2); }));
    }
    clock.advance(700ms); // the first answer: its dub is handed over, the third utterance sent
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("playPcm").size() == 1 && recognitionCount() == 3; }));
    clock.advance(10s); // the second answer frees a slot for the fourth utterance
    ASSERT_TRUE(processEventsUntil([&] { return statuses.back().startsWith("1 "); })) << statuses.back().toStdString();
    EXPECT_EQ(recognitionCount(), 3u);
    clock.advance(10s); // the third answer
    EXPECT_TRUE(errors.empty());
}

// Dubs of 2 s each in three bursts: four at once (4.1 s), one while those still play
// (9.2 s), one after they have ended (16.1 s).
class CatchUpTest : public CloudPipelineTest {
protected:
    struct HandOver {
        std::chrono::milliseconds at;
        qsizetype bytes;
    };

    void runBursts()
    {
        google.enqueue(
            FakeEndpoint::SpeechRecognize,
            FakeResponse::json(
                diarized({{{"a", 0.1, 0.2, 1}}, {{"b", 0.3, 0.4, 2}}, {{"c", 0.5, 0.6, 1}}, {{"d", 0.7, 0.8, 2}}}))
                .after(clock, 3000ms));
        google.enqueue(FakeEndpoint::SpeechRecognize,
                       FakeResponse::json(shapes::recognizeResponse({{"e", 0.1, 0.4, 1}})).after(clock, 7000ms));
        google.enqueue(FakeEndpoint::SpeechRecognize,
                       FakeResponse::json(shapes::recognizeResponse({{"f", 0.1, 0.4, 1}})).after(clock, 12000ms));
        google.setHandler(FakeEndpoint::GeminiGenerateContent, translateWithPrefix);
        google.setHandler(FakeEndpoint::GeminiInteractions, [this](const test::RecordedRequest&) {
            return FakeResponse::json(shapes::interactionsAudio(clip));
        });
        host.on("playPcm", [this](const channel::Value& arguments) {
            const auto& data = *arguments.as<channel::ValueMap>()->at("data").as<channel::Bytes>();
            handedOver.push_back({clock.now(), static_cast<qsizetype>(data.size())});
            if (QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())) != clip)
                ++changedClips;
            return channel::success();
        });
        startCloudEngine();
        engine->setCatchUpCallback([this](bool on) { catchingUp.emplace_back(on, clock.now()); });
        // Closed at 1.1 s, 2.2 s and 3.3 s; the third is sent when the first is answered.
        for (std::size_t utterance = 0; utterance < 3; ++utterance) {
            capture(loud(second));
            clock.advance(1100ms);
            ASSERT_TRUE(
                processEventsUntil([&] { return recognitionCount() == std::min<std::size_t>(utterance + 1, 2); }));
        }
        for (const auto& [step, dubs] : {std::pair{800ms, 4u}, std::pair{5100ms, 5u}, std::pair{6900ms, 6u}}) {
            clock.advance(step);
            ASSERT_TRUE(processEventsUntil([&] { return handedOver.size() == dubs || !errors.empty(); }));
        }
        ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    }

    const QByteArray clip = test::sinePcm(200, static_cast<int>(channel::pcmFrames(test::dubBytes(2s))), 8000);
    std::vector<HandOver> handedOver;
    int changedClips = 0;
    std::vector<std::pair<bool, std::chrono::milliseconds>> catchingUp;
};

TEST_F(CatchUpTest, ClipsBehindMoreThanThreeSecondsPlayFasterUntilLessThanOneWaits)
{
    runBursts();
    std::vector<qsizetype> sizes;
    for (const HandOver& handOver : handedOver)
        sizes.push_back(handOver.bytes);
    // 2 s waiting: as synthesised; from 4 s waiting on: 1.25x, still at 2.1 s waiting.
    const qsizetype twoSeconds = test::dubBytes(2s);
    const qsizetype faster = test::dubBytes(1600ms);
    EXPECT_THAT(sizes, ElementsAre(twoSeconds, twoSeconds, faster, faster, faster, twoSeconds));
    // Catching up ends when less than a second of the queue is left.
    std::chrono::milliseconds queueEnds = handedOver[0].at;
    for (std::size_t i = 0; i < 5; ++i)
        queueEnds = std::max(queueEnds, handedOver[i].at) + std::chrono::milliseconds(handedOver[i].bytes / 48);
    ASSERT_EQ(catchingUp.size(), 2u);
    EXPECT_EQ(catchingUp[0], std::pair(true, handedOver[0].at));
    EXPECT_FALSE(catchingUp[1].first);
    EXPECT_NEAR(static_cast<double>(catchingUp[1].second.count()), static_cast<double>((queueEnds - 1s).count()), 3.0);
}

TEST_F(CatchUpTest, SwitchedOffEveryClipPlaysAsSynthesised)
{
    preferences.catchUp = false;
    runBursts();
    EXPECT_EQ(handedOver.size(), 6u);
    EXPECT_EQ(changedClips, 0);
    EXPECT_TRUE(catchingUp.empty());
}

TEST_F(CloudPipelineTest, WithoutDubbingLinesArriveAndNothingIsSpokenOrMuted)
{
    preferences.dubbingEnabled = false;
    preferences.automaticGender = false;
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(shapes::recognizeResponse({{"Hello", 0.1, 0.4, 1}})));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1; }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].gender, "MALE");
    EXPECT_TRUE(google.requestsTo(FakeEndpoint::GeminiInteractions).empty());
    EXPECT_TRUE(callsOf("playPcm").empty());
    capture(loud(second)); // no echo guard: kept at once
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 2; }));
}

// With context on, each translation request carries the session's last three lines
// (older ones drop out, runs without a translation never enter); with it off, none.
TEST_F(CloudPipelineTest, TranslationContextCarriesTheSessionsLastThreeLines)
{
    for (const bool withContext : {true, false}) {
        SCOPED_TRACE(withContext);
        preferences.translationContext = withContext;
        preferences.dubbingEnabled = false;
        const auto earlierRequests = google.requestsTo(FakeEndpoint::GeminiGenerateContent).size();
        google.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(diarized({{{"One", 0.1, 0.2, 1}},
                                                                                   {{"Two", 0.3, 0.4, 2}},
                                                                                   {{"Skipped", 0.5, 0.6, 1}},
                                                                                   {{"Three", 0.7, 0.8, 2}},
                                                                                   {{"Four", 0.9, 1.0, 1}},
                                                                                   {{"Five", 1.1, 1.2, 2}}})));
        for (const char* translation : {"1", "2", "", "3", "4", "5"})
            google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText(translation)));
        startCloudEngine();
        capture(loud(test::capturedBytes(1500ms)));
        clock.advance(1100ms);
        ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1 || !errors.empty(); }));
        ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
        runTask(engine->stop());
        statuses.clear();

        std::vector<std::string> contents;
        const auto requests = google.requestsTo(FakeEndpoint::GeminiGenerateContent);
        for (auto request = requests.begin() + static_cast<std::ptrdiff_t>(earlierRequests); request != requests.end();
             ++request) {
            std::string texts;
            const nlohmann::ordered_json body = request->json();
            for (const auto& content : body["contents"])
                texts += content["parts"][0]["text"].get<std::string>() + "|";
            contents.push_back(texts);
        }
        if (withContext) {
            // Translations overlap, so a request carries the lines whose translations had
            // come back when it was built: only earlier lines, never the untranslated one,
            // at most three, and a full three once enough of them are known.
            const std::vector<std::string> runs = {"One", "Two", "Skipped", "Three", "Four", "Five"};
            const std::map<std::string, std::string> translated = {
                {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"}};
            ASSERT_EQ(contents.size(), runs.size());
            for (std::size_t index = 0; index < runs.size(); ++index) {
                SCOPED_TRACE(contents[index]);
                const QStringList parts = QString::fromStdString(contents[index]).split(u'|', Qt::SkipEmptyParts);
                ASSERT_EQ(parts.size() % 2, 1);
                EXPECT_EQ(parts.back().toStdString(), runs[index]);
                const auto earlierRuns = std::vector<std::string>(runs.begin(), runs.begin() + index);
                for (qsizetype turn = 0; turn + 1 < parts.size(); turn += 2) {
                    const std::string source = parts[turn].toStdString();
                    ASSERT_TRUE(translated.contains(source));
                    EXPECT_EQ(parts[turn + 1].toStdString(), translated.at(source));
                    EXPECT_NE(std::find(earlierRuns.begin(), earlierRuns.end(), source), earlierRuns.end());
                }
                EXPECT_LE(parts.size(), 7);
            }
            EXPECT_EQ(contents.front(), "One|");
            EXPECT_EQ(QString::fromStdString(contents.back()).split(u'|', Qt::SkipEmptyParts).size(), 7);
        } else {
            EXPECT_THAT(contents, ElementsAre("One|", "Two|", "Skipped|", "Three|", "Four|", "Five|"));
        }
    }
}

// Usage is counted as each request goes out, whatever order the overlapping requests end
// in; once the limit is reached the session stops before its next request, says why, and
// asks for nothing more, while what is already on its way still arrives.
TEST_F(CloudPipelineTest, UsageIsCountedAndTheLimitStopsBeforeTheNextRequest)
{
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(diarized({{{"Hello", 0.1, 0.4, 1}}, {{"Hi", 0.5, 0.9, 2}}})));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("dorud")));
    google.enqueue(FakeEndpoint::GeminiInteractions,
                   FakeResponse::json(shapes::interactionsAudio(QByteArray(4800, 1))));
    google.enqueue(FakeEndpoint::GeminiInteractions,
                   FakeResponse::json(shapes::interactionsAudio(QByteArray(4800, 1))));
    // Reached with the first synthesis: both runs' translations are already asked for,
    // the second run's synthesis is not.
    usageLimit = [](const UsageCounts& counts) { return counts.synthesisRequests >= 1; };
    startCloudEngine();
    capture(loud(test::capturedBytes(1500ms)));
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return !errors.empty(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !engine->running() && countOf(stopped) == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return !callsOf("playPcm").empty(); })) << "the dub on its way is played";

    EXPECT_THAT(errors, ElementsAre("limit reached"));
    EXPECT_EQ(google.requestsTo(FakeEndpoint::SpeechRecognize).size(), 1u);
    EXPECT_EQ(google.requestsTo(FakeEndpoint::GeminiGenerateContent).size(), 2u);
    EXPECT_EQ(google.requestsTo(FakeEndpoint::GeminiInteractions).size(), 1u);
    EXPECT_EQ(usage.recognitionRequests, 1);
    EXPECT_EQ(usage.recognitionSeconds, 1.5);
    EXPECT_EQ(usage.gemini.requests, 2);
    EXPECT_EQ(usage.synthesisRequests, 1);
    EXPECT_EQ(usage.synthesisSeconds, 0.1);
    EXPECT_EQ(countOf(ready), 0);
}

// Two recognitions may be in flight at once: the limit, reached with the second, keeps the
// third utterance from being sent, and a failed request counts like any other.
TEST_F(CloudPipelineTest, FailedRequestsCountAndTheLimitHoldsBackQueuedSpeech)
{
    google.setHandler(FakeEndpoint::SpeechRecognize, [this](const test::RecordedRequest&) {
        return FakeResponse::json(shapes::error(500, "Internal", "INTERNAL"), 500).after(clock, 2s);
    });
    usageLimit = [](const UsageCounts& counts) { return counts.recognitionRequests >= 2; };
    startCloudEngine();
    for (int utterance = 0; utterance < 3; ++utterance) {
        capture(loud(second));
        clock.advance(1100ms);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(processEventsUntil([&] { return recognitionCount() == 2; }));
    clock.advance(3s);
    ASSERT_TRUE(processEventsUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors[0], "limit reached");
    EXPECT_FALSE(engine->running());
    EXPECT_EQ(recognitionCount(), 2u);
    EXPECT_EQ(usage.recognitionRequests, 2);
    const std::vector<qsizetype> sizes = recognisedSizes();
    EXPECT_NEAR(usage.recognitionSeconds, channel::pcmSeconds(sizes[0] + sizes[1], channel::audioSampleRate), 1e-9);
}

TEST_F(CloudPipelineTest, EmptyResultsAndEmptyTranslationsEndQuietly)
{
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(diarized({{{"Hello", 0.1, 0.4, 1}}, {{"Hi", 0.5, 0.9, 2}}})));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("")));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(QByteArray(100, 1))));
    startCloudEngineAndSpeakASecond();
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1; }));
    ASSERT_EQ(lines.size(), 1u) << "the run without a translation is skipped";
    EXPECT_EQ(lines[0].speaker, QStringLiteral("Speaker 2"));
}

TEST_F(CloudPipelineTest, SpeechPendingAtStopIsStillProcessedAfterwards)
{
    google.enqueue(FakeEndpoint::SpeechRecognize,
                   FakeResponse::json(shapes::recognizeResponse({{"Hello", 0.1, 0.4, 1}})));
    google.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("salam")));
    google.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(QByteArray(100, 1))));
    startCloudEngine();
    capture(loud(second));
    runTask(engine->stop());
    EXPECT_FALSE(engine->running());
    std::weak_ptr<LiveDubbingEngine> weak = engine;
    engine.reset(); // the owner lets go; the utterance in progress keeps the engine alive
    ASSERT_TRUE(processEventsUntil([&] { return countOf(ready) == 1; }));
    EXPECT_THAT(log, ElementsAre("status " + listening, "status " + recognising, "status " + stopped, "line salam",
                                 "status " + ready));
    EXPECT_TRUE(processEventsUntil([&] { return weak.expired(); }));
}

// ---- start, stop and volumes ---------------------------------------------------------------

TEST_F(EngineTest, StartAndStopDriveTheHostInOrder)
{
    preferences.originalVolume = 0.3;
    startCloudEngine();
    EXPECT_TRUE(engine->running());
    EXPECT_EQ(audio->listens, 1);
    EXPECT_THAT(host.methodNames(), ElementsAre("startAudioCapture", "setSourceVolume"));
    EXPECT_EQ(host.calls[1].arguments, channel::Value(channel::ValueMap{{"volume", 0.3}}));
    EXPECT_THAT(statuses, ElementsAre(listening));

    runTask(engine->start()); // a second start changes nothing
    EXPECT_EQ(host.calls.size(), 2u);

    runTask(engine->stop());
    EXPECT_EQ(audio->cancels, 1);
    EXPECT_THAT(host.methodNames(), ElementsAre("startAudioCapture", "setSourceVolume", "stopAudioCapture"));
    EXPECT_THAT(statuses, ElementsAre(listening, stopped));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// With one program chosen, capture is asked for it alone, and the status line says whether
// its sound arrives: waiting at the start, listening with its first audio, waiting again
// once none has come for three seconds.
TEST_F(EngineTest, OneProgramIsAskedForAndTheStatusSaysWhetherItPlays)
{
    preferences.listenTo = "vlc";
    preferences.listenToName = "VLC media player";
    startCloudEngine();
    EXPECT_EQ(host.calls[0].arguments, channel::Value(channel::ValueMap{{"program", std::string("vlc")}}));
    const QString waiting = "Waiting for VLC media player to play sound";
    const QString listeningToIt = "Listening to VLC media player";
    EXPECT_THAT(statuses, ElementsAre(waiting));

    capture(QByteArray(3200, 0));
    clock.advance(2000ms);
    capture(QByteArray(3200, 0));
    clock.advance(2999ms);
    EXPECT_THAT(statuses, ElementsAre(waiting, listeningToIt));
    clock.advance(1ms);
    EXPECT_THAT(statuses, ElementsAre(waiting, listeningToIt, waiting));
    capture(QByteArray(3200, 0));
    EXPECT_THAT(statuses, ElementsAre(waiting, listeningToIt, waiting, listeningToIt));

    runTask(engine->stop());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(EngineTest, AFailedStartStopsEverythingAndPassesTheFailureOn)
{
    host.on("startAudioCapture", [](const channel::Value&) { return channel::error("X", "no capture"); });
    host.on("stopAudioCapture", [](const channel::Value&) { return channel::error("Y", "ignored"); });
    makeEngine();
    try {
        runTask(engine->start());
        FAIL() << "the start must fail";
    } catch (const channel::PlatformException& e) {
        EXPECT_STREQ(e.what(), "PlatformException(X, no capture, null, null)");
    }
    EXPECT_FALSE(engine->running());
    EXPECT_THAT(host.methodNames(), ElementsAre("startAudioCapture", "stopAudioCapture"));
    EXPECT_EQ(audio->cancels, 1);
    EXPECT_THAT(statuses, ElementsAre(stopped));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(EngineTest, VolumeFailuresAreSwallowed)
{
    makeEngine();
    runTask(engine->setVolumes(0.1, 0.7));
    EXPECT_THAT(host.methodNames(), ElementsAre("setSourceVolume", "setDubVolume"));
    EXPECT_EQ(host.calls[1].arguments, channel::Value(channel::ValueMap{{"volume", 0.7}}));

    host.on("setSourceVolume", [](const channel::Value&) { return channel::notImplemented(); });
    runTask(engine->setVolumes(0.2, 0.8));
    EXPECT_THAT(host.methodNames(), ElementsAre("setSourceVolume", "setDubVolume", "setSourceVolume"));
}

// ---- the studio path -------------------------------------------------------------------

class StudioPathTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(studio.listen());
        studio.setExpectedApiKey("studio-key");
        studio.setExpectedTargetCode("fa");
        preferences.googleMode = GoogleMode::AiStudio;
    }

    void serverSendsAudio(const QByteArray& pcm24k)
    {
        nlohmann::json message = {
            {"serverContent",
             {{"modelTurn",
               {{"parts",
                 {{{"inlineData",
                    {{"mimeType", "audio/pcm;rate=24000"}, {"data", pcm24k.toBase64().toStdString()}}}}}}}}}}};
        studio.send(QByteArray::fromStdString(message.dump()));
    }

    void serverEndsTurn(const char* heard, const char* said)
    {
        nlohmann::json message = {{"serverContent",
                                   {{"inputTranscription", {{"text", heard}}},
                                    {"outputTranscription", {{"text", said}}},
                                    {"turnComplete", true}}}};
        studio.send(QByteArray::fromStdString(message.dump()));
    }
};

// Audio streamed both ways is counted on whichever connection carries it, across the
// service's handover to the next connection; at the limit the stream stops.
TEST_F(StudioPathTest, StreamedAudioIsCountedAcrossAHandoverUntilTheLimit)
{
    makeEngine();
    runTask(engine->start());
    capture(loud(3200));
    ASSERT_TRUE(processEventsUntil([&] { return studio.audioChunks().size() == 1; }));
    studio.send(R"({"goAway": {"timeLeft": "2s"}})");
    ASSERT_TRUE(processEventsUntil([&] {
        if (!studio.audioConnections().contains(2))
            capture(loud(640));
        return studio.audioConnections().contains(2);
    }));
    serverSendsAudio(QByteArray(4800, 1));
    ASSERT_TRUE(processEventsUntil([&] { return usage.studioSecondsReceived > 0; }));
    qsizetype sent = 0;
    for (const QByteArray& chunk : studio.audioChunks())
        sent += chunk.size();
    EXPECT_NEAR(usage.studioSecondsSent, channel::pcmSeconds(sent, channel::audioSampleRate), 1e-9);
    EXPECT_NEAR(usage.studioSecondsReceived, 0.1, 1e-9);

    usageLimit = [](const UsageCounts&) { return true; };
    const auto chunksBefore = studio.audioChunks().size();
    capture(loud(3200));
    ASSERT_TRUE(processEventsUntil([&] { return !engine->running(); }));
    EXPECT_THAT(errors, ElementsAre("limit reached"));
    QCoreApplication::processEvents();
    EXPECT_EQ(studio.audioChunks().size(), chunksBefore);
}

// Translated speech goes to the host chunk by chunk as it arrives, one stream per turn:
// opened at the turn's first chunk, finished at the turn's end, and at a stop.
TEST_F(StudioPathTest, AudioStreamsOutAndTranslatedSpeechStreamsToTheHostOneStreamPerTurn)
{
    preferences.dubbedVolume = 0.5;
    makeEngine();
    runTask(engine->start());
    EXPECT_EQ(statuses.back(), listening);
    EXPECT_EQ(clock.activeTimerCount(), 0) << "no silence check on the studio path";

    capture(loud(3200));
    ASSERT_TRUE(processEventsUntil([&] { return studio.audioChunks().size() == 1; }));

    serverSendsAudio(QByteArray(1920, '\x02')); // 40 ms
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("appendPcmStream").size() == 1; }))
        << "a chunk goes on at once, without waiting for more";
    serverSendsAudio(QByteArray(4800, '\x03'));
    serverEndsTurn("good evening", "عصر بخیر");
    ASSERT_TRUE(processEventsUntil([&] { return lines.size() == 1 && callsOf("finishPcmStream").size() == 1; }));
    EXPECT_EQ(lines[0].sourceText, "good evening");
    EXPECT_EQ(lines[0].speaker, QStringLiteral("Speaker 1"));
    EXPECT_EQ(lines[0].gender, "AUTO");

    serverSendsAudio(QByteArray(500, '\x05'));
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("appendPcmStream").size() == 3; }));
    runTask(engine->stop());
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("finishPcmStream").size() == 2; })) << "a stop ends the turn";

    std::vector<std::string> stream;
    for (const auto& call : host.calls)
        if (call.method.find("PcmStream") != std::string::npos)
            stream.push_back(call.method);
    EXPECT_THAT(stream, ElementsAre("openPcmStream", "appendPcmStream", "appendPcmStream", "finishPcmStream",
                                    "openPcmStream", "appendPcmStream", "finishPcmStream"));
    const auto opens = callsOf("openPcmStream");
    EXPECT_EQ(opens[0].arguments, channel::Value(channel::ValueMap{{"volume", 0.5}}));
    const auto appends = callsOf("appendPcmStream");
    EXPECT_EQ(dataOf(appends[0]), channel::Bytes(1920, 0x02));
    EXPECT_EQ(dataOf(appends[1]), channel::Bytes(4800, 0x03));
    EXPECT_TRUE(callsOf("playPcm").empty());
    // The close may still be on its way (through a TLS front, one hop more).
    ASSERT_TRUE(processEventsUntil([&] { return studio.clientCloseCode().has_value(); }));
    EXPECT_EQ(studio.clientCloseCode(), std::optional<int>(1000));
    EXPECT_TRUE(studio.problems().isEmpty()) << studio.problems().join("; ").toStdString();
}

// The studio path measures from the last heard fragment of a turn to the first of its dub
// streamed to the host, whether the turn's line comes before that dub or after it.
TEST_F(StudioPathTest, TheDelayRunsFromTheLastHeardFragmentToTheFirstDub)
{
    makeEngine();
    std::vector<std::pair<quint64, std::chrono::milliseconds>> delays;
    engine->setDelayCallback([&](quint64 id, std::chrono::milliseconds delay) { delays.emplace_back(id, delay); });
    clock.advance(5s);
    runTask(engine->start());
    const auto hears = [&](const char* text) {
        studio.send(QByteArray::fromStdString(
            nlohmann::json{{"serverContent", {{"inputTranscription", {{"text", text}}}}}}.dump()));
        ASSERT_TRUE(processEventsUntil([&] { return clock.activeTimerCount() == 1; }));
    };

    // Dub first: the turn's line takes the delay measured before it.
    clock.advance(1s);
    hears("good evening");
    clock.advance(500ms);
    serverSendsAudio(QByteArray(30000, '\x03'));
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("appendPcmStream").size() == 1; }));
    serverEndsTurn("", "عصر بخیر");
    ASSERT_TRUE(processEventsUntil([&] { return lines.size() == 1; }));
    EXPECT_EQ(lines[0].spokenFrom, 1000ms);
    EXPECT_EQ(lines[0].spokenUntil, 1000ms);
    EXPECT_THAT(delays, ElementsAre(std::pair{lines[0].id, 500ms}));

    // Line first, after 600 ms without fragments; its dub comes 400 ms later.
    clock.advance(1s);
    hears("thanks");
    clock.advance(600ms);
    ASSERT_EQ(lines.size(), 2u);
    clock.advance(400ms);
    serverSendsAudio(QByteArray(30000, '\x04'));
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("appendPcmStream").size() == 2; }));
    EXPECT_THAT(delays, ElementsAre(std::pair{lines[0].id, 500ms}, std::pair{lines[1].id, 1000ms}));
    // More dub of the same turn is not measured again.
    serverSendsAudio(QByteArray(30000, '\x05'));
    ASSERT_TRUE(processEventsUntil([&] { return callsOf("appendPcmStream").size() == 3; }));
    EXPECT_EQ(delays.size(), 2u);
    runTask(engine->stop());
}

TEST_F(StudioPathTest, WithoutDubbingTranslatedAudioIsDroppedButLinesArrive)
{
    preferences.dubbingEnabled = false;
    makeEngine();
    runTask(engine->start());
    serverSendsAudio(QByteArray(30000, '\x03'));
    serverEndsTurn("hello", "salam");
    ASSERT_TRUE(processEventsUntil([&] { return lines.size() == 1; }));
    EXPECT_TRUE(callsOf("openPcmStream").empty());
    EXPECT_TRUE(callsOf("appendPcmStream").empty());
    runTask(engine->stop());
}

// A session that the server ends carries on over a new connection when it can; when it
// cannot, the engine stops as if the user had stopped it (capture off, which gives the
// other programs their volume back) and the close's reason is the error shown.
TEST_F(StudioPathTest, TheServersEndReconnectsOrStopsTheSession)
{
    makeEngine();
    runTask(engine->start());
    capture(loud(3200));
    ASSERT_TRUE(processEventsUntil([&] { return studio.audioChunks().size() == 1; }));

    studio.close(QWebSocketProtocol::CloseCodeBadOperation);
    ASSERT_TRUE(processEventsUntil([&] { return statuses.back().contains("reconnecting in 1 s"); }));
    capture(loud(3200)); // held until the next connection is set up
    clock.advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return studio.audioChunks().size() == 2; }));
    EXPECT_EQ(studio.audioConnections(), (QList<int>{1, 2}));
    EXPECT_TRUE(engine->running());
    EXPECT_THAT(host.methodNames(), ElementsAre("startAudioCapture", "setSourceVolume"));

    studio.close(QWebSocketProtocol::CloseCodePolicyViolated, "API key not valid.");
    ASSERT_TRUE(processEventsUntil([&] { return !engine->running() && statuses.back() == stopped; }));
    EXPECT_THAT(host.methodNames(), ElementsAre("startAudioCapture", "setSourceVolume", "stopAudioCapture"));
    EXPECT_EQ(audio->cancels, 1);
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.back().contains("API key not valid. (")) << errors.back().toStdString();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_TRUE(studio.problems().isEmpty()) << studio.problems().join("; ").toStdString();
}

TEST_F(StudioPathTest, ARefusedConnectionFailsTheStartWithoutCapturing)
{
    studio.setHandshake(test::FakeStudioServer::Handshake::Refuse);
    makeEngine();
    // The clock stands still: the start ends on the refusal itself, not on the connection limit.
    try {
        runTask(engine->start());
        ADD_FAILURE() << "the start succeeded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains("403")) << e.message().toStdString();
    }
    EXPECT_FALSE(engine->running());
    EXPECT_THAT(host.methodNames(), ElementsAre("stopAudioCapture"));
    EXPECT_EQ(statuses.back(), stopped);
    for (const auto& text : statuses)
        EXPECT_FALSE(text.contains("studio-key"));
}

} // namespace
} // namespace quorlin
