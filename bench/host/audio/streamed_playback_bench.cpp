// The studio path's translated speech at the sink's monitor: speech (a 500 Hz tone) arrives
// in real time in chunks of 40 ms or of 100 ms, as the Live API sends it, and is
// played either as clips (what the studio path did before: the chunks gathered into
// batches of half a second, each played as a clip of its own, the rest at the turn's
// end) or as one stream per turn. For each turn it counts the quiet 10 ms windows inside
// the turn and times the first chunk's arrival to its first sample at the monitor.
// Both ways run in the same run against one private sound server (PulseAudio; PipeWire
// with QUORLIN_TEST_AUDIO_SERVER=pipewire).
//
//   build/ci/bench/host/audio/streamed_playback_bench [turns per case, default 5]
//
// The first sample's time is when the capture thread received the window holding it,
// less the samples after it in that window: it includes the monitor's own delivery. The
// last column says how late the benchmark itself handed over its latest chunk (a busy
// machine delays it, as a slow network would): a quiet gap no longer than that lateness
// less the buffer is the machine's, not the playback's.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "host/audio/system_audio.h"
#include "tests/support/pulse_server.h"

using namespace quorlin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int captureRate = channel::audioSampleRate;
constexpr double turnSeconds = 3.0;

// Every captured sample, with the time each event arrived.
struct Recording {
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<std::pair<std::size_t, Clock::time_point>> eventEnds; // sample count after each event

    std::size_t size()
    {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

class RecordingSink final : public channel::EventSink {
public:
    explicit RecordingSink(Recording& recording) : recording_(recording) {}
    void success(const channel::Value& event) override
    {
        const auto now = Clock::now();
        const auto* bytes = event.as<channel::Bytes>();
        if (!bytes)
            return;
        std::lock_guard lock(recording_.mutex);
        for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
            recording_.samples.push_back(static_cast<std::int16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
        recording_.eventEnds.emplace_back(recording_.samples.size(), now);
    }

private:
    Recording& recording_;
};

std::vector<std::uint8_t> tone(double seconds)
{
    std::vector<std::uint8_t> pcm;
    const int count = static_cast<int>(seconds * channel::platform::StreamPcm::sampleRate);
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<std::int16_t>(
            std::lrint(12000 * std::sin(2 * M_PI * 500.0 * i / channel::platform::StreamPcm::sampleRate)));
        pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(s) >> 8) & 0xFF));
    }
    return pcm;
}

bool sounds(const std::int16_t* x, std::size_t n)
{
    const double k = 2 * std::cos(2 * M_PI * 500.0 / captureRate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(n * n) > 1e6;
}

struct TurnResult {
    int quietWindows = 0;
    int longestQuietMs = 0;
    double firstSampleMs = 0;
    double latestChunkMs = 0; // how late the benchmark itself handed over its latest chunk
};

// Plays one turn the chosen way and measures it at the monitor.
TurnResult playTurn(host::AudioControl& audio, Recording& recording, bool streamed, int chunkMs)
{
    const auto pcm = tone(turnSeconds);
    const auto chunkBytes = static_cast<std::size_t>(
        channel::pcmBytes(std::chrono::milliseconds(chunkMs), channel::platform::StreamPcm::sampleRate));
    // The clips' half second.
    constexpr auto batchBytes =
        static_cast<std::size_t>(channel::pcmBytes(500ms, channel::platform::PlayPcm::dubSampleRate));
    const std::size_t start = recording.size();

    std::vector<std::uint8_t> batch;
    double latestChunkMs = 0;
    if (streamed)
        audio.openPcmStream(1.0f);
    const auto firstChunk = Clock::now();
    auto due = firstChunk;
    for (std::size_t at = 0; at < pcm.size(); at += chunkBytes, due += std::chrono::milliseconds(chunkMs)) {
        std::this_thread::sleep_until(due);
        latestChunkMs = std::max(latestChunkMs, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        const std::vector<std::uint8_t> chunk(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                                              pcm.begin()
                                                  + static_cast<std::ptrdiff_t>(std::min(pcm.size(), at + chunkBytes)));
        if (streamed) {
            audio.appendPcmStream(chunk);
            continue;
        }
        batch.insert(batch.end(), chunk.begin(), chunk.end());
        if (batch.size() >= batchBytes)
            audio.playPcm(std::exchange(batch, {}), channel::platform::PlayPcm::dubSampleRate, 1.0f);
    }
    if (streamed)
        audio.finishPcmStream();
    else if (!batch.empty())
        audio.playPcm(batch, channel::platform::PlayPcm::dubSampleRate, 1.0f);

    const std::size_t wanted = start + static_cast<std::size_t>((turnSeconds + 2.0) * captureRate);
    for (int i = 0; i < 300 && recording.size() < wanted; ++i)
        std::this_thread::sleep_for(20ms);

    std::lock_guard lock(recording.mutex);
    constexpr auto window = static_cast<std::size_t>(channel::pcmFrames(10ms, captureRate));
    std::string windows;
    for (std::size_t at = start; at + window <= recording.samples.size(); at += window)
        windows += sounds(&recording.samples[at], window) ? '#' : '.';
    TurnResult result;
    result.latestChunkMs = latestChunkMs;
    if (std::getenv("QUORLIN_BENCH_WINDOWS"))
        std::fprintf(stderr, "%s\n", windows.c_str());
    const auto first = windows.find('#'), last = windows.rfind('#');
    if (first == std::string::npos)
        return result;
    int run = 0;
    for (std::size_t i = first; i <= last; ++i) {
        run = windows[i] == '.' ? run + 1 : 0;
        result.quietWindows += windows[i] == '.';
        result.longestQuietMs = std::max(result.longestQuietMs, run * 10);
    }
    // The first sounding sample of the first sounding window, and when it arrived.
    std::size_t firstSample = start + first * window;
    while (firstSample < start + (first + 1) * window && std::abs(recording.samples[firstSample]) < 300)
        ++firstSample;
    for (const auto& [end, arrived] : recording.eventEnds) {
        if (end > firstSample) {
            const auto at = arrived - std::chrono::microseconds((end - firstSample) * 1000000 / captureRate);
            result.firstSampleMs = std::chrono::duration<double, std::milli>(at - firstChunk).count();
            break;
        }
    }
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!test::PulseServer::installed()) {
        std::fprintf(stderr, "%s is not installed\n", test::PulseServer::kind().c_str());
        return 1;
    }
    test::PulseServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the private sound server did not start\n%s\n", server.logText().c_str());
        return 1;
    }
    Recording recording;
    host::HostVolumes volumes;
    host::AudioEventSink sink;
    sink.setSink(std::make_unique<RecordingSink>(recording));
    auto audio = host::createSystemAudio(volumes, sink, server.folder() + "/state");
    audio->startCapture();
    for (int i = 0; i < 500 && recording.size() == 0; ++i)
        std::this_thread::sleep_for(20ms);
    if (recording.size() == 0) {
        std::fprintf(stderr, "nothing was captured\n");
        return 1;
    }

    std::printf("%s, %d turns of %.1f s per case\n", test::PulseServer::kind().c_str(), turns, turnSeconds);
    std::printf("%-28s %6s %22s %20s %26s %24s\n", "playback", "chunk", "quiet 10 ms windows", "longest quiet",
                "first chunk -> sample", "latest chunk handed over");
    for (const bool streamed : {false, true}) {
        for (const int chunkMs : {40, 100}) {
            std::vector<double> firsts;
            int quiet = 0, longest = 0;
            double latest = 0;
            for (int turn = 0; turn < turns; ++turn) {
                const TurnResult result = playTurn(*audio, recording, streamed, chunkMs);
                quiet += result.quietWindows;
                longest = std::max(longest, result.longestQuietMs);
                firsts.push_back(result.firstSampleMs);
                latest = std::max(latest, result.latestChunkMs);
            }
            std::printf("%-28s %4d ms %16d total %17d ms   median %.0f ms (%.0f-%.0f) %16.0f ms late\n",
                        streamed ? "one stream per turn" : "a clip per half-second batch", chunkMs, quiet, longest,
                        median(firsts), *std::min_element(firsts.begin(), firsts.end()),
                        *std::max_element(firsts.begin(), firsts.end()), latest);
        }
    }
    audio->stopCapture();
    return 0;
}
