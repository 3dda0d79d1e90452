// How far the dub falls behind over a long, dense session: the real engine and HTTPS
// client against the local fake of Google's services, on a virtual clock, so that five
// minutes of talk take about a minute. The talk never pauses and changes speaker eight
// times in every ten seconds; the services take a scripted time per request. The session
// runs twice, with catching up off and on, one after the other.
//   build/ci/bench/app/engine/session_lag_bench [minutes] [recognition seconds per 10 s]
//       [dub seconds per run]
//
// Every minute of the session it prints what the delay card shows (the median of the
// last ten dubs' delays, from an utterance's close to its dub handed to the host), the
// largest delay in that minute, what is heard (the same median with each dub's wait
// behind the clips before it in the host's queue added), the dubs handed over and the
// speech left out as the status line reported it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "app/engine/delay_meter.h"
#include "app/engine/live_dubbing_engine.h"
#include "channel/contract.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/audio_stand_in.h"
#include "tests/support/engine_environment.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/fake_platform_host.h"
#include "tests/support/manual_clock.h"

namespace {

using namespace std::chrono_literals;
using quorlin::test::FakeEndpoint;
using quorlin::test::FakeResponse;
namespace shapes = quorlin::test::google_shapes;

constexpr auto step = 100ms; // one captured chunk
constexpr qsizetype chunkBytes = quorlin::test::capturedBytes(step);
constexpr int runsPerTenSeconds = 8;                      // speaker changes in dense talk
constexpr auto translationTime = 600ms;                   // per run
constexpr auto synthesisTime = 1200ms;                    // per run
constexpr auto settleTime = std::chrono::milliseconds(8); // real time for the sockets per step

// The words of an utterance of `seconds`: runs of alternating speakers, a word every 0.25 s.
nlohmann::json denseRecognition(double seconds)
{
    std::vector<shapes::Word> words;
    const double runLength = 10.0 / runsPerTenSeconds;
    int index = 0;
    for (double at = 0; at + 0.25 <= seconds; at += 0.25, ++index) {
        const int run = static_cast<int>(at / runLength);
        words.push_back({QStringLiteral("w%1").arg(index), at, at + 0.2, run % 2 + 1});
    }
    return shapes::recognizeResponse(words);
}

void settle()
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < settleTime.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Minute {
    double card = 0;  // s
    double worst = 0; // s
    double heard = 0; // s
    int dubs = 0;
    QString skipped;
};

std::vector<Minute> runSession(QCoreApplication& app, int minutes, double recognitionPerTenSeconds,
                               double dubSecondsPerRun, bool catchUp)
{
    quorlin::test::ManualClock clock;
    quorlin::channel::Messenger messenger{quorlin::channel::qtMainThreadExecutor(&app)};
    quorlin::test::FakePlatformHost host{messenger};
    auto audio = std::make_shared<quorlin::test::AudioStreamStandIn>();
    messenger.setStreamHandler(quorlin::channel::audioChannelName, audio);
    quorlin::test::FakeGoogleServices google({.recordRequests = false});
    if (!google.listen()) {
        std::fprintf(stderr, "no fake services: %s\n", qPrintable(google.errorString()));
        std::exit(1);
    }
    google.setHandler(FakeEndpoint::SpeechRecognize, [&](const quorlin::test::RecordedRequest& request) {
        const auto content = nlohmann::json::parse(request.body.toStdString())["audio"]["content"].get<std::string>();
        const double seconds = quorlin::channel::pcmSeconds(
            QByteArray::fromBase64(QByteArray::fromStdString(content)).size(), quorlin::channel::audioSampleRate);
        const auto thinking = std::chrono::milliseconds(std::llround(recognitionPerTenSeconds * seconds * 100.0));
        return FakeResponse::json(denseRecognition(seconds)).after(clock, thinking);
    });
    google.setHandler(FakeEndpoint::GeminiGenerateContent, [&](const quorlin::test::RecordedRequest&) {
        return FakeResponse::json(shapes::geminiText(QStringLiteral("salam"))).after(clock, translationTime);
    });
    // A voice-like tone, so that the time stretch has real work to do.
    const QByteArray dub = quorlin::test::sinePcm(
        140, static_cast<int>(dubSecondsPerRun * quorlin::channel::platform::PlayPcm::dubSampleRate), 8000);
    google.setHandler(FakeEndpoint::GeminiInteractions, [&](const quorlin::test::RecordedRequest&) {
        return FakeResponse::json(shapes::interactionsAudio(dub)).after(clock, synthesisTime);
    });

    quorlin::AppPreferences preferences;
    preferences.catchUp = catchUp;
    quorlin::EngineEnvironment environment = quorlin::test::fakeServicesEnvironment(google.origin());
    environment.messenger = &messenger;
    environment.clock = &clock;

    QString lastSkipped;
    QString lastError;
    auto engine = quorlin::LiveDubbingEngine::create(
        preferences, "cloud-key", "studio-key", "custom-key", [](const quorlin::TranscriptLine&) {},
        [&](const QString& status) {
            if (!status.isEmpty() && status.front().isDigit()) // "N s of speech left out ..."
                lastSkipped = status;
        },
        [&](const QString& error) { lastError = error; }, environment);
    quorlin::DelayMeter card;
    quorlin::DelayMeter heard;
    std::chrono::milliseconds worstThisMinute{0};
    std::chrono::milliseconds lastDelay{0};
    std::chrono::milliseconds queueEnds{0}; // when the clips handed to the host have played
    int dubsThisMinute = 0;
    engine->setDelayCallback([&](quint64, std::chrono::milliseconds delay) {
        card.add(delay);
        worstThisMinute = std::max(worstThisMinute, delay);
        lastDelay = delay;
        ++dubsThisMinute;
    });
    // The host plays the clips one after another: a clip's delay as heard includes its
    // wait behind the ones before it.
    host.on(quorlin::channel::platform::PlayPcm::method, [&](const quorlin::channel::Value& arguments) {
        const auto& data = *arguments.as<quorlin::channel::ValueMap>()
                                ->at(quorlin::channel::platform::PlayPcm::dataKey)
                                .as<quorlin::channel::Bytes>();
        const auto startsAt = std::max(clock.now(), queueEnds);
        heard.add(lastDelay + (startsAt - clock.now()));
        queueEnds = startsAt + std::chrono::milliseconds(static_cast<qint64>(data.size()) / 48);
        return quorlin::channel::success();
    });
    bool started = false;
    engine->start().then([&] { started = true; });
    while (!started)
        settle();

    std::vector<Minute> rows;
    const QByteArray chunk = quorlin::test::alternatingPcm(chunkBytes, 3000);
    const auto stepsPerMinute = std::chrono::minutes(1) / step;
    for (int minute = 1; minute <= minutes; ++minute) {
        worstThisMinute = 0ms;
        dubsThisMinute = 0;
        for (long long i = 0; i < stepsPerMinute; ++i) {
            clock.advance(step);
            audio->capture(chunk);
            settle();
        }
        const auto median = card.median();
        const auto heardMedian = heard.median();
        rows.push_back({median ? median->count() / 1000.0 : 0.0, worstThisMinute.count() / 1000.0,
                        heardMedian ? heardMedian->count() / 1000.0 : 0.0, dubsThisMinute,
                        lastSkipped.isEmpty() ? QStringLiteral("-") : lastSkipped.section(' ', 0, 0) + " s"});
    }
    if (!lastError.isEmpty())
        std::printf("last error: %s\n", qPrintable(lastError));
    bool stopped = false;
    engine->stop().then([&] { stopped = true; });
    while (!stopped)
        settle();
    // Requests still on their way keep the engine alive; they end before the fakes they
    // use do, so that the next session starts clean.
    const std::weak_ptr<quorlin::LiveDubbingEngine> last = engine;
    engine.reset();
    while (!last.expired()) {
        clock.advance(step);
        settle();
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 5;
    const double recognitionPerTenSeconds = argc > 2 ? std::atof(argv[2]) : 1.5;
    const double dubSecondsPerRun = argc > 3 ? std::atof(argv[3]) : 1.25; // 1.25: as long as the run

    std::printf("recognition %.1f s per 10 s, translation %lld ms, synthesis %lld ms per run, %d runs per 10 s, "
                "dub %.2f s per run\n",
                recognitionPerTenSeconds, static_cast<long long>(translationTime.count()),
                static_cast<long long>(synthesisTime.count()), runsPerTenSeconds, dubSecondsPerRun);
    const std::vector<Minute> off = runSession(app, minutes, recognitionPerTenSeconds, dubSecondsPerRun, false);
    const std::vector<Minute> on = runSession(app, minutes, recognitionPerTenSeconds, dubSecondsPerRun, true);
    std::printf("        catching up off                          catching up on\n");
    std::printf(
        "minute  card (s)  worst (s)  heard (s)  dubs  skipped  card (s)  worst (s)  heard (s)  dubs  skipped\n");
    for (int minute = 0; minute < minutes; ++minute) {
        const Minute& a = off[static_cast<std::size_t>(minute)];
        const Minute& b = on[static_cast<std::size_t>(minute)];
        std::printf("%6d  %8.1f  %9.1f  %9.1f  %4d  %7s  %8.1f  %9.1f  %9.1f  %4d  %7s\n", minute + 1, a.card, a.worst,
                    a.heard, a.dubs, qPrintable(a.skipped), b.card, b.worst, b.heard, b.dubs, qPrintable(b.skipped));
    }
    return 0;
}
