// CPU time (user + system) of 60 s of loopback capture through the whole host path
// (the "startAudioCapture" request, the capture thread, the packet conversion, the
// audio event channel and a listener on the main thread) against parec recording
// the same monitor, in the same format and with the same 50 ms fragments, during the
// same 60 s, while a tone plays (tone:1) or while nothing plays (tone:0). Runs against a
// private PulseAudio server. Listening to silence here, in a process that holds nothing but
// the host, tells the host's own cost apart from that of the whole program around it.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "channel/contract.h"
#include "channel/messenger.h"
#include "channel/pcm_length.h"
#include "host/audio/system_audio.h"
#include "host/host_channels.h"
#include "tests/support/pulse_server.h"

using namespace quorlin;
using namespace std::chrono_literals;

namespace {

constexpr auto measuredTime = 60s;

// The main thread's task queue, the messenger's executor.
class MainQueue {
public:
    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        signal_.notify_one();
    }

    void runUntil(std::chrono::steady_clock::time_point end)
    {
        std::unique_lock lock(mutex_);
        while (std::chrono::steady_clock::now() < end) {
            if (!signal_.wait_until(lock, end, [this] { return !tasks_.empty(); }))
                break;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> tasks_;
};

class NoPlatformServices final : public host::PlatformServices {
public:
    std::string appDataDirectory() override { return {}; }
    void readSecret(const std::string&, std::function<void(std::string)> done) override { done({}); }
    void writeSecret(const std::string&, const std::string&, std::function<void(bool)> done) override { done(false); }
    bool setRunAtStartup(bool) override { return false; }
    void openUrl(const std::string&) override {}
};

double cpuSeconds(const rusage& usage)
{
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void loopbackCapture(benchmark::State& state)
{
    if (!test::PulseServer::installed()) {
        state.SkipWithError("pulseaudio is not installed");
        return;
    }
    test::PulseServer server;
    if (!server.start()) {
        state.SkipWithError("the private PulseAudio server did not start");
        return;
    }
    const auto tone = std::filesystem::path(server.folder()) / "tone.wav";
    if (!test::runProgram(
            {"sox", "-n", "-r", "48000", "-c", "2", tone.string(), "synth", "90", "sine", "440", "vol", "0.5"})) {
        state.SkipWithError("sox could not make the tone");
        return;
    }

    for (auto _ : state) {
        MainQueue mainQueue;
        channel::Messenger messenger([&mainQueue](std::function<void()> task) { mainQueue.post(std::move(task)); });
        host::HostVolumes volumes;
        host::AudioEventSink sink;
        NoPlatformServices services;
        auto audio = host::createSystemAudio(volumes, sink, server.folder() + "/state");
        host::HostChannels channels(services, *audio, volumes, sink);
        channels.registerChannels(messenger);

        std::size_t bytes = 0;
        std::size_t events = 0;
        const auto subscription =
            messenger.listen(channel::audioChannelName, {}, [&bytes, &events](const channel::Value& event) {
                if (const auto* data = event.as<channel::Bytes>())
                    bytes += data->size();
                ++events;
            });
        std::optional<test::ChildProcess> player;
        if (state.range(0) != 0)
            player.emplace(std::vector<std::string>{"paplay", tone.string()});
        messenger.invokeMethod(channel::platformChannelName,
                               channel::MethodCall(channel::platform::StartAudioCapture::method),
                               [](channel::MethodReply) {});
        // Wait for the first audio, then measure both recorders over the same time.
        mainQueue.runUntil(std::chrono::steady_clock::now() + 100ms);
        for (int i = 0; i < 100 && bytes == 0; ++i)
            mainQueue.runUntil(std::chrono::steady_clock::now() + 100ms);

        test::ChildProcess parec({"parec", "--raw", "-d", "virt.monitor", "--format=float32le", "--rate=48000",
                                  "--channels=2", "--latency-msec=50", "/dev/null"});
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const std::size_t bytesBefore = bytes;
        const std::size_t eventsBefore = events;
        mainQueue.runUntil(std::chrono::steady_clock::now() + measuredTime);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);

        rusage parecUsage{};
        parec.end(SIGTERM, &parecUsage);

        messenger.cancel(channel::audioChannelName, subscription);
        mainQueue.runUntil(std::chrono::steady_clock::now() + 50ms);

        const double ours = cpuSeconds(after) - cpuSeconds(before);
        const double theirs = cpuSeconds(parecUsage);
        state.counters["host_cpu_s"] = ours;
        state.counters["parec_cpu_s"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["captured_s"] =
            channel::pcmSeconds(static_cast<std::int64_t>(bytes - bytesBefore), channel::audioSampleRate);
        state.counters["events_per_s"] = static_cast<double>(events - eventsBefore) / measuredTime.count();
    }
}

} // namespace

BENCHMARK(loopbackCapture)->ArgName("tone")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
