// From the end of a spoken sentence to the moment its first dub is handed to the host,
// through the real engine, the real HTTPS client and TLS, against the local fake of
// Google's services behind a relay that delays every byte by 25 ms each way (a 50 ms
// round trip; the kernel here has no netem) and with a scripted thinking time per
// operation. The same sentences run twice in one go: with the session's kept connections
// and overlapped runs, and with a fresh connection per request, for the ratio.
// Then twice more after idle pauses: the fake closes a connection 4 s after its last
// request, sentences come 8 s apart (a pause of about 6.5 s, the first after 6 s), with
// the kept connections opened again in the background every second and without that.
// These times stand in for a service closing at 4 minutes and a 5-minute pause.
//   build/ci/bench/app/engine/speech_to_dub_bench [sentences]
//
// Per sentence: the pause rule's wait (last loud chunk -> utterance closed) and the
// pipeline (utterance closed -> first dub handed over). Own overhead = pipeline - the
// scripted thinking times - one round trip per request (3), the least a request costs.
// Each request of the pipeline is split as Qt reports its phases: connect and TLS (new
// connections only), writing the request, the first byte less the thinking time (one
// round trip at least), and the body; then the dub's handover after the last one.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/core/clock.h"
#include "app/engine/live_dubbing_engine.h"
#include "app/i18n/interface_texts.h"
#include "app/net/exchange_phases.h"
#include "channel/contract.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/audio_stand_in.h"
#include "tests/support/engine_environment.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/fake_platform_host.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quorlin::test::FakeEndpoint;
using quorlin::test::FakeResponse;
namespace shapes = quorlin::test::google_shapes;

constexpr auto oneWay = 25ms;
constexpr auto recognizeThinking = 300ms;
constexpr auto translateThinking = 250ms;
constexpr auto synthesizeThinking = 400ms;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A TCP relay that delivers every byte `oneWay` after it arrived, in both directions; the
// first bytes towards the server also wait one round trip after the connection, as the
// TCP handshake would make them.
class DelayRelay : public QObject {
public:
    explicit DelayRelay(quint16 target) : target_(target)
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection())
                relay(client);
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    void relay(QTcpSocket* client)
    {
        client->setParent(this);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* upstream = new QTcpSocket(this);
        upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        upstream->connectToHost(QHostAddress::LocalHost, target_);
        const auto connectedAt = Clock::now();
        forward(client, upstream, connectedAt + 2 * oneWay);
        forward(upstream, client, connectedAt);
        connect(client, &QTcpSocket::disconnected, upstream, [upstream] { delayedClose(upstream); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { delayedClose(client); });
    }

    static void delayedClose(QTcpSocket* socket)
    {
        QTimer::singleShot(oneWay, Qt::PreciseTimer, socket, [socket] { socket->disconnectFromHost(); });
    }

    void forward(QTcpSocket* from, QTcpSocket* to, Clock::time_point notBefore)
    {
        connect(from, &QIODevice::readyRead, to, [from, to, notBefore] {
            const QByteArray bytes = from->readAll();
            const auto due = std::max(Clock::now(), notBefore) + oneWay;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            QTimer::singleShot(wait, Qt::PreciseTimer, to, [to, bytes] { to->write(bytes); });
        });
    }

    quint16 target_;
    QTcpServer server_;
};

struct Sentence {
    Clock::time_point lastLoud;
    std::optional<Clock::time_point> closed;
    std::optional<Clock::time_point> dubbed;
};

// The three requests of a sentence's pipeline, told apart by their paths.
enum Request { Recognize, Translate, Synthesize, requestKinds };
constexpr const char* requestNames[requestKinds] = {"recognize", "translate", "synthesize"};
constexpr std::chrono::milliseconds thinking[requestKinds] = {recognizeThinking, translateThinking, synthesizeThinking};

std::optional<Request> requestOf(const QUrl& url)
{
    const QString path = url.path();
    if (path.endsWith(QLatin1String(":recognize")))
        return Recognize;
    if (path.endsWith(QLatin1String(":generateContent")))
        return Translate;
    if (path.contains(QLatin1String("interactions")))
        return Synthesize;
    return std::nullopt;
}

// One request's time in its phases, in milliseconds.
struct RequestSplit {
    std::vector<double> connectAndTls, write, firstByteBeyondThinking, body;
};

struct Figures {
    std::vector<double> pause, pipeline, overhead, handover;
    RequestSplit requests[requestKinds];
};

// How a run paces its sentences and how the service treats idle connections.
struct Pacing {
    int cycleChunks = 100;                  // 50 ms chunks from one sentence's start to the next
    std::chrono::milliseconds firstAt = 1s; // the kept connections open meanwhile
    std::chrono::milliseconds closeIdleAfter{0};
    std::chrono::milliseconds keepWarmPeriod = quorlin::net::KeepAliveClient::keepWarmPeriod;
};

Figures run(bool keepConnections, int sentences, const Pacing& pacing = {})
{
    quorlin::SystemClock systemClock;
    quorlin::test::FakeGoogleServices google;
    google.setCloseIdleAfter(pacing.closeIdleAfter);
    google.listen();
    DelayRelay relay(google.port());
    QUrl origin = google.origin();
    origin.setPort(relay.port());

    const auto words = shapes::recognizeResponse({{"Good", 0.1, 0.5, 1}, {"evening", 0.6, 1.2, 1}});
    google.setHandler(FakeEndpoint::SpeechRecognize, [&](const quorlin::test::RecordedRequest&) {
        return FakeResponse::json(words).after(systemClock, recognizeThinking);
    });
    google.setHandler(FakeEndpoint::GeminiGenerateContent, [&](const quorlin::test::RecordedRequest&) {
        return FakeResponse::json(shapes::geminiText(QStringLiteral("عصر بخیر"))).after(systemClock, translateThinking);
    });
    google.setHandler(FakeEndpoint::GeminiInteractions, [&](const quorlin::test::RecordedRequest&) {
        return FakeResponse::json(shapes::interactionsAudio(QByteArray(quorlin::test::dubBytes(100ms), '\x01')))
            .after(systemClock, synthesizeThinking);
    });

    quorlin::channel::Messenger messenger{quorlin::channel::qtMainThreadExecutor(QCoreApplication::instance())};
    quorlin::test::FakePlatformHost host{messenger};
    auto audio = std::make_shared<quorlin::test::AudioStreamStandIn>();
    messenger.setStreamHandler(quorlin::channel::audioChannelName, audio);

    std::vector<Sentence> heard;
    host.on("playPcm", [&](const quorlin::channel::Value&) {
        for (auto& sentence : heard) {
            if (sentence.closed && !sentence.dubbed) {
                sentence.dubbed = Clock::now();
                break;
            }
        }
        return quorlin::channel::success();
    });

    quorlin::AppPreferences preferences;
    preferences.automaticGender = false;
    quorlin::EngineEnvironment environment = quorlin::test::fakeServicesEnvironment(origin);
    environment.messenger = &messenger;
    environment.keepConnections = keepConnections;
    environment.keepWarmPeriod = pacing.keepWarmPeriod;
    auto engine = quorlin::LiveDubbingEngine::create(
        preferences, "cloud-key", {}, {}, [](const quorlin::TranscriptLine&) {},
        [&](const QString& status) {
            if (status == quorlin::texts::recognisingStatus() && !heard.empty() && !heard.back().closed)
                heard.back().closed = Clock::now();
        },
        [](const QString& error) { std::fprintf(stderr, "error: %s\n", error.toUtf8().constData()); }, environment);

    std::vector<quorlin::net::ExchangePhases> exchanges;
    quorlin::net::observeExchangePhases(
        [&](const quorlin::net::ExchangePhases& phases) { exchanges.push_back(phases); });

    QEventLoop loop;
    engine->start();
    // Capture in 50 ms chunks: each sentence is 1.5 s of speech and 3.5 s of quiet.
    constexpr qsizetype chunkBytes = quorlin::test::capturedBytes(50ms);
    const QByteArray loud = quorlin::test::alternatingPcm(chunkBytes, 3000),
                     quiet = quorlin::test::alternatingPcm(chunkBytes, 0);
    int chunk = 0;
    QTimer capture;
    capture.setTimerType(Qt::PreciseTimer);
    QObject::connect(&capture, &QTimer::timeout, [&] {
        if (!audio->sink)
            return;
        const int inSentence = chunk % pacing.cycleChunks;
        const bool speaking = inSentence < 30;
        if (static_cast<int>(heard.size()) == sentences && !speaking) {
            if (heard.back().dubbed || inSentence > pacing.cycleChunks - 5)
                loop.quit();
        }
        const QByteArray& bytes = speaking ? loud : quiet;
        audio->sink->success(quorlin::channel::Bytes(bytes.begin(), bytes.end()));
        if (inSentence == 0)
            heard.push_back(Sentence{});
        if (speaking)
            heard.back().lastLoud = Clock::now();
        ++chunk;
    });
    QTimer::singleShot(pacing.firstAt, [&] { capture.start(50ms); });
    loop.exec();
    capture.stop();

    Figures figures;
    const double services = ms(recognizeThinking + translateThinking + synthesizeThinking);
    const double roundTrips = 3 * ms(2 * oneWay);
    for (const auto& sentence : heard) {
        if (!sentence.closed || !sentence.dubbed)
            continue;
        figures.pause.push_back(ms(*sentence.closed - sentence.lastLoud));
        figures.pipeline.push_back(ms(*sentence.dubbed - *sentence.closed));
        figures.overhead.push_back(figures.pipeline.back() - services - roundTrips);
        std::optional<Clock::time_point> lastAnswer;
        for (const auto& exchange : exchanges) {
            const auto kind = requestOf(exchange.url);
            if (!kind || exchange.issued < *sentence.closed || exchange.ended > *sentence.dubbed)
                continue;
            RequestSplit& split = figures.requests[*kind];
            const auto connected = exchange.encrypted.value_or(exchange.issued);
            split.connectAndTls.push_back(exchange.encrypted ? ms(*exchange.encrypted - exchange.issued) : 0.0);
            if (exchange.sent)
                split.write.push_back(ms(*exchange.sent - connected));
            if (exchange.sent && exchange.firstByte)
                split.firstByteBeyondThinking.push_back(ms(*exchange.firstByte - *exchange.sent) - ms(thinking[*kind]));
            if (exchange.firstByte)
                split.body.push_back(ms(exchange.ended - *exchange.firstByte));
            if (*kind == Synthesize)
                lastAnswer = exchange.ended;
        }
        if (lastAnswer)
            figures.handover.push_back(ms(*sentence.dubbed - *lastAnswer));
    }
    quorlin::net::observeExchangePhases({});
    std::weak_ptr<quorlin::LiveDubbingEngine> last = engine;
    engine->stop();
    engine.reset();
    QEventLoop settle;
    QTimer::singleShot(500ms, &settle, &QEventLoop::quit);
    settle.exec();
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char* what, const std::vector<double>& values)
{
    if (values.empty()) {
        std::printf("  %-40s no sentence was dubbed\n", what);
        return;
    }
    std::printf("  %-40s median %6.0f ms  (%4.0f .. %4.0f) over %zu\n", what, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                values.size());
}

void report(const char* heading, const Figures& figures)
{
    std::printf("%s\n", heading);
    report("pause rule (last loud -> cut)", figures.pause);
    report("cut -> first dub handed over", figures.pipeline);
    report("own overhead", figures.overhead);
    for (int kind = 0; kind < requestKinds; ++kind) {
        const RequestSplit& split = figures.requests[kind];
        const std::string name = requestNames[kind];
        report((name + ": connect + TLS").c_str(), split.connectAndTls);
        report((name + ": writing the request").c_str(), split.write);
        report((name + ": first byte - thinking").c_str(), split.firstByteBeyondThinking);
        report((name + ": body").c_str(), split.body);
    }
    report("last answer -> dub handed over", figures.handover);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int sentences = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    std::printf("round trip %.0f ms; thinking: recognize %lld ms, translate %lld ms, synthesize %lld ms\n",
                ms(2 * oneWay), static_cast<long long>(recognizeThinking.count()),
                static_cast<long long>(translateThinking.count()), static_cast<long long>(synthesizeThinking.count()));
    const Figures kept = run(true, sentences);
    const Figures fresh = run(false, sentences);
    report("kept connections (opened at the start):", kept);
    report("a fresh connection per request (before):", fresh);
    if (!kept.pipeline.empty() && !fresh.pipeline.empty())
        std::printf("cut -> first dub, before / now: %.2f\n", median(fresh.pipeline) / median(kept.pipeline));

    const Pacing idle{.cycleChunks = 160, .firstAt = 6s, .closeIdleAfter = 4s, .keepWarmPeriod = 1s};
    Pacing idleCold = idle;
    idleCold.keepWarmPeriod = 0ms;
    const int afterPauses = std::min(sentences, 6);
    const Figures warm = run(true, afterPauses, idle);
    const Figures cold = run(true, afterPauses, idleCold);
    std::printf("\nafter idle pauses (the service closes idle connections after 4 s; pauses of 6-6.5 s):\n");
    report("kept warm (reopened within 1 s):", warm);
    report("kept, closed ones left closed (before):", cold);
    if (!warm.pipeline.empty() && !cold.pipeline.empty())
        std::printf("cut -> first dub after a pause, before / now: %.2f\n",
                    median(cold.pipeline) / median(warm.pipeline));
    return 0;
}
