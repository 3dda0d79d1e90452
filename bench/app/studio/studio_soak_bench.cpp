// A long studio session through the real session, WebSocket client and TLS, against the local
// fake of the Live API on loopback. Capture hands over a 100 ms chunk of 16 kHz mono PCM on a
// steady timer in real time; the server announces its end (goAway, 2 s left) every few
// minutes and closes that connection 2 s later, and answers a turn every few seconds (an
// input transcription, translated audio with its transcription, the turn's end).
//   build/ci/bench/app/studio/studio_soak_bench [--minutes N] [--goaway-minutes M]
//
// Goals: no error; no gap over 200 ms between the audio messages the server receives,
// across all connections; every chunk arrives once, in order; resident memory grows by
// less than 5 MB from the end of the first minute to the end. Exits with 1 when one is missed.
//
// Client and server share one thread, so a stall of the whole process (a busy machine)
// delays capture too. A gap is therefore judged without the capture's own lateness: the
// gap before a chunk minus how much later than 100 ms after the previous one capture
// handed it over. The raw gaps are printed beside it.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "app/core/app_preferences.h"
#include "app/core/exception.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "tests/support/fake_studio_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_tls.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using quorlin::test::FakeStudioServer;

constexpr auto chunkEvery = 100ms;
constexpr qsizetype chunkBytes = quorlin::channel::pcmBytes(chunkEvery, quorlin::channel::audioSampleRate);
constexpr auto turnEvery = 7s;
constexpr auto setupLatency = 300ms; // the server's time to answer a setup
constexpr auto goAwayLead = 2s;      // the time left a goAway announces
constexpr double gapGoalMs = 200;
constexpr double growthGoalMb = 5;

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

double mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// The largest gaps seen, the largest first, each with the minute it ended in.
class LargestGaps {
public:
    void add(double gapMs, double minute)
    {
        if (gapMs <= gaps_.back().ms)
            return;
        gaps_.back() = {gapMs, minute};
        std::sort(gaps_.begin(), gaps_.end(), [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
    }
    double largest() const { return gaps_.front().ms; }
    void print(const char* what) const
    {
        std::printf("%s:", what);
        for (const Gap& gap : gaps_)
            std::printf("  %.0f ms (minute %.2f)", gap.ms, gap.minute);
        std::printf("\n");
    }

private:
    struct Gap {
        double ms = 0;
        double minute = 0;
    };
    std::array<Gap, 3> gaps_{};
};

// A chunk whose first four bytes carry its number, so that the server can tell a lost,
// repeated or reordered chunk; the rest is a quiet tone.
QByteArray chunk(std::uint32_t number)
{
    QByteArray bytes(chunkBytes, '\0');
    for (qsizetype i = 4; i + 1 < chunkBytes; i += 2)
        bytes[i] = static_cast<char>((i / 2) % 16 < 8 ? 40 : -40);
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
}

struct Options {
    int minutes = 60;
    int goAwayMinutes = 10;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const int value = std::atoi(argv[++i]);
        if (value < 1)
            return std::nullopt;
        if (name == "--minutes")
            options.minutes = value;
        else if (name == "--goaway-minutes")
            options.goAwayMinutes = value;
        else
            return std::nullopt;
    }
    return options;
}

// What the server received and how it arrived.
struct Received {
    std::optional<std::uint32_t> first; // the first chunk that arrived
    std::uint32_t next = 0;             // the number of the chunk expected next
    qint64 bytes = 0;
    int missing = 0;  // chunks skipped over
    int repeated = 0; // chunks that came again or out of order
    int malformed = 0;
    std::optional<Steady::time_point> last;
    LargestGaps gaps;        // between arrivals
    LargestGaps sessionGaps; // between arrivals, less the capture's lateness
    LargestGaps transit;     // from capture to the server
};

// When capture handed over each of the latest chunks (by number, modulo the size), and
// how much later than due after the previous one.
struct Handed {
    static constexpr std::uint32_t kept = 64;
    std::array<Steady::time_point, kept> at{};
    std::array<Steady::duration, kept> late{};
};

QCoro::Task<> startSession(quorlin::GoogleAiStudioLiveSession* session, QStringList* errors)
{
    try {
        co_await session->start();
    } catch (const quorlin::Exception& failure) {
        errors->append(QStringLiteral("start: ") + failure.message());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: studio_soak_bench [--minutes N] [--goaway-minutes M]\n");
        return 2;
    }
    const Options options = *parsed;
    const auto began = Steady::now();
    const auto minute = [&] { return std::chrono::duration<double>(Steady::now() - began).count() / 60.0; };

    FakeStudioServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "the fake server does not listen: %s\n", server.errorString().toUtf8().constData());
        return 2;
    }
    server.acceptAnyApiKey();
    server.acceptAnyTargetCode();
    QStringList errors;
    server.onProblem = [&](const QString& problem) { errors.append(QStringLiteral("server: ") + problem); };
    server.onSetup = [](FakeStudioServer& fake) {
        QPointer<QWebSocket> connection = fake.newestConnection();
        QTimer::singleShot(setupLatency, &fake,
                           [&fake, connection] { fake.send(connection, R"({"setupComplete": {}})"); });
    };
    std::vector<int> closeCodes;
    server.onDisconnected = [&](int code) { closeCodes.push_back(code); };

    Received received;
    Handed handed;
    server.onAudio = [&](const QByteArray& pcm) {
        const auto now = Steady::now();
        received.bytes += pcm.size();
        if (pcm.size() != chunkBytes) {
            ++received.malformed;
            return;
        }
        std::uint32_t number = 0;
        std::memcpy(&number, pcm.constData(), sizeof number);
        const auto slot = number % Handed::kept;
        received.transit.add(ms(now - handed.at[slot]), minute());
        if (received.last) {
            received.gaps.add(ms(now - *received.last), minute());
            received.sessionGaps.add(ms(now - *received.last - handed.late[slot]), minute());
        }
        received.last = now;
        if (!received.first)
            received.next = *(received.first = number);
        if (number < received.next) {
            ++received.repeated;
            return;
        }
        received.missing += static_cast<int>(number - received.next);
        received.next = number + 1;
    };

    quorlin::AppPreferences preferences;
    qint64 dubBytesReceived = 0;
    int transcripts = 0;
    quorlin::GoogleAiStudioLiveSession session(
        {.apiKey = QStringLiteral("soak-key"),
         .preferences = &preferences,
         .server = server.url(),
         .tls = quorlin::test::clientTlsConfigurationTrustingTestAuthority()},
        {.onTranslatedAudio = [&](const QByteArray& pcm) { dubBytesReceived += pcm.size(); },
         .onError = [&](const QString& text) { errors.append(text); },
         .onStatus = [](const QString&) {},
         .onTranscript = [&](const QString&, const QString&) { ++transcripts; }});

    startSession(&session, &errors);

    // Capture: one chunk per tick of a steady timer, from the start on (chunks before the
    // setup's answer are dropped by the session, as in the program).
    std::uint32_t sent = 0;
    LargestGaps tickGaps;
    std::optional<Steady::time_point> lastTick;
    QTimer capture;
    capture.setTimerType(Qt::PreciseTimer);
    QObject::connect(&capture, &QTimer::timeout, [&] {
        const auto now = Steady::now();
        const auto slot = sent % Handed::kept;
        handed.at[slot] = now;
        handed.late[slot] =
            lastTick ? std::max(Steady::duration::zero(), now - *lastTick - chunkEvery) : Steady::duration::zero();
        if (lastTick)
            tickGaps.add(ms(now - *lastTick), minute());
        lastTick = now;
        session.sendAudio(chunk(sent++));
    });
    capture.start(chunkEvery);

    // A turn on the newest connection, finished on that connection even when a newer one
    // has come meanwhile; none while another is under way, so that each keeps its line.
    int turns = 0;
    Steady::time_point turnsFreeFrom{}; // the previous turn has ended and its line is out
    qint64 dubBytesSent = 0;
    const QByteArray dub = QByteArray(6400, '\x11').toBase64();
    const auto turn = [&](std::chrono::milliseconds length) {
        QPointer<QWebSocket> connection = server.newestConnection();
        if (!connection || Steady::now() < turnsFreeFrom)
            return;
        turnsFreeFrom = Steady::now() + length + 1s;
        ++turns;
        const QByteArray n = QByteArray::number(turns);
        server.send(connection, R"({"serverContent": {"inputTranscription": {"text": "turn )" + n + R"("}}})");
        QTimer::singleShot(400ms, &server, [&server, connection, n, &dub, &dubBytesSent] {
            server.send(connection, R"({"serverContent": {"outputTranscription": {"text": "dub )" + n
                                        + R"("}, "modelTurn": {"parts": [{"inlineData": {"data": ")" + dub
                                        + R"("}}]}}})");
            dubBytesSent += 6400;
        });
        QTimer::singleShot(length, &server, [&server, connection] {
            server.send(connection, R"({"serverContent": {"turnComplete": true}})");
        });
    };
    QTimer turns_;
    QObject::connect(&turns_, &QTimer::timeout, [&] { turn(1s); });
    turns_.start(turnEvery);

    // The end of a connection: announced, then carried out 2 s later. In turn: with a turn
    // that would outlast the connection (the server cuts it), with one that ends 1 s after
    // the announcement, and without one (unless a turn is under way anyway).
    int goAways = 0;
    int closedByServer = 0;
    std::vector<long> rssAtGoAways;
    rssAtGoAways.reserve(static_cast<std::size_t>(options.minutes / options.goAwayMinutes) + 1);
    QTimer goAway;
    QObject::connect(&goAway, &QTimer::timeout, [&] {
        rssAtGoAways.push_back(statusKb("VmRSS"));
        QPointer<QWebSocket> connection = server.newestConnection();
        switch (++goAways % 3) {
        case 1:
            turn(3s);
            break;
        case 2:
            turn(1s);
            break;
        }
        server.send(connection, R"({"goAway": {"timeLeft": "2s"}})");
        QTimer::singleShot(goAwayLead, &server, [&server, connection, &closedByServer] {
            if (connection && connection->state() == QAbstractSocket::ConnectedState) {
                ++closedByServer;
                server.close(connection, QWebSocketProtocol::CloseCodeNormal);
            }
        });
    });
    goAway.start(std::chrono::minutes(options.goAwayMinutes));

    long rssAfterFirstMinute = -1;
    QTimer::singleShot(1min, [&] { rssAfterFirstMinute = statusKb("VmRSS"); });

    // The session runs its minutes and a few seconds more, so that a handover due at the
    // end completes; then the turns stop and the last chunks arrive.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::minutes(options.minutes) + 5s, &loop, &QEventLoop::quit);
    loop.exec();
    turns_.stop();
    goAway.stop();
    capture.stop();
    quorlin::test::processEventsUntil([&] { return received.next == sent; }, 3s);
    quorlin::test::processEventsUntil([] { return false; }, 3500ms); // the last turn ends
    const long rssAtEnd = statusKb("VmRSS");
    const long peak = statusKb("VmHWM");
    try {
        quorlin::test::runTask(session.close());
    } catch (const std::exception& failure) {
        errors.append(QStringLiteral("close: ") + QString::fromUtf8(failure.what()));
    }

    // Chunks before the setup was answered are dropped by design: count from the first
    // that arrived.
    const std::uint32_t first = received.first.value_or(sent);
    const qint64 expectedBytes = static_cast<qint64>(sent - first) * chunkBytes;
    const int handovers = server.connectionCount() - 1;
    const double growth = mb(rssAtEnd - rssAfterFirstMinute);

    std::printf("studio soak: %d min, a goAway every %d min; chunks of %lld bytes every %lld ms\n", options.minutes,
                options.goAwayMinutes, static_cast<long long>(chunkBytes), static_cast<long long>(chunkEvery.count()));
    std::printf("errors: %lld\n", static_cast<long long>(errors.size()));
    for (const QString& error : errors.mid(0, 20))
        std::printf("  %s\n", error.toUtf8().constData());
    std::printf("handovers: %d (goAways sent: %d; %d old connections closed by the server, the others by the "
                "session); close codes of the connections:",
                handovers, goAways, closedByServer);
    for (int code : closeCodes)
        std::printf(" %d", code);
    std::printf("\n");
    received.sessionGaps.print("largest gaps at the server, less the capture's lateness");
    received.gaps.print("largest gaps between audio messages at the server (raw)");
    tickGaps.print("largest gaps between capture ticks");
    received.transit.print("longest ways from capture to the server");
    std::printf("memory at each goAway (MB):");
    for (long kb : rssAtGoAways)
        std::printf(" %.1f", mb(kb));
    std::printf("\n");
    std::printf("audio: %u chunks captured, the first %u before the setup's answer; %lld bytes sent after it, %lld "
                "received; %d missing, %d repeated or out of order, %d malformed\n",
                sent, first, static_cast<long long>(expectedBytes), static_cast<long long>(received.bytes),
                received.missing, received.repeated, received.malformed);
    std::printf("turns: %d answered, %d transcripts; translated audio %lld bytes sent, %lld received\n", turns,
                transcripts, static_cast<long long>(dubBytesSent), static_cast<long long>(dubBytesReceived));
    std::printf("memory: VmRSS %.1f MB after the first minute, %.1f MB at the end (growth %.2f MB); VmHWM %.1f MB\n",
                mb(rssAfterFirstMinute), mb(rssAtEnd), growth, mb(peak));

    const bool audioWhole =
        received.bytes == expectedBytes && received.missing == 0 && received.repeated == 0 && received.malformed == 0;
    const bool ok = errors.isEmpty() && received.sessionGaps.largest() <= gapGoalMs && audioWhole
                    && rssAfterFirstMinute > 0 && growth < growthGoalMb && handovers == goAways && transcripts == turns
                    && dubBytesReceived == dubBytesSent;
    std::printf("%s: %lld errors, %d handovers, largest gap %.0f ms (raw %.0f ms), audio %s, memory growth %.2f MB "
                "(peak %.1f MB)\n",
                ok ? "PASS" : "FAIL", static_cast<long long>(errors.size()), handovers, received.sessionGaps.largest(),
                received.gaps.largest(), audioWhole ? "whole" : "NOT whole", growth, mb(peak));
    return ok ? 0 : 1;
}
