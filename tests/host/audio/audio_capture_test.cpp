#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "host/audio/audio_capture.h"

using namespace quorlin::host::audio;
using namespace std::chrono_literals;

namespace {

// The size of a chunk of captured audio that lasts `length`.
std::size_t chunkOf(std::chrono::milliseconds length)
{
    return static_cast<std::size_t>(quorlin::channel::pcmBytes(length, quorlin::channel::audioSampleRate));
}

// Lets a stream's wait end only when its device is woken.
struct WakeSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return woken; });
        woken = false;
    }
    void notify()
    {
        const std::lock_guard lock(mutex);
        woken = true;
        changed.notify_all();
    }
};

// A stream that delivers scripted packets; every wait advances a virtual clock by the
// bounded wait's limit. Once the script is used up it either fails or stays empty, and
// then waits either that limit or (with `wake`) until its device is woken.
class ScriptedStream final : public CaptureStream {
public:
    struct Script {
        std::deque<std::vector<std::uint8_t>> packets; // 48 kHz stereo float
        bool failWhenDone = true;
        std::chrono::steady_clock::time_point* clock = nullptr;
        std::atomic<int>* waits = nullptr;
        WakeSignal* wake = nullptr;
    };

    explicit ScriptedStream(Script script) : script_(std::move(script)) {}

    MixFormat format() const override { return {SampleKind::Float, 48000, 2, 32}; }

    void waitForPacket() override
    {
        *script_.clock += packetWait;
        ++*script_.waits;
        if (script_.packets.empty() && !script_.failWhenDone) {
            if (script_.wake)
                script_.wake->wait();
            else
                std::this_thread::sleep_for(1ms); // let a stop get in
        }
    }

    std::optional<std::size_t> nextPacketFrames() override
    {
        if (script_.packets.empty())
            return script_.failWhenDone ? std::nullopt : std::optional<std::size_t>(0);
        return script_.packets.front().size() / 8;
    }

    bool getPacket(CapturePacket& packet) override
    {
        packet.data = script_.packets.front().data();
        packet.frames = script_.packets.front().size() / 8;
        return true;
    }

    void releasePacket() override { script_.packets.pop_front(); }

private:
    Script script_;
};

class ScriptedDevice final : public CaptureDevice {
public:
    std::unique_ptr<CaptureStream> open() override
    {
        std::lock_guard lock(mutex);
        ++opens;
        if (!opensSucceed)
            return nullptr;
        ScriptedStream::Script script = next;
        script.clock = &clock;
        script.waits = &waits;
        if (streamsWaitUntilWoken)
            script.wake = &wakeSignal;
        return std::make_unique<ScriptedStream>(std::move(script));
    }

    void wake() override { wakeSignal.notify(); }

    std::mutex mutex;
    int opens = 0;
    bool opensSucceed = true;
    ScriptedStream::Script next;
    bool streamsWaitUntilWoken = false;
    WakeSignal wakeSignal;
    std::chrono::steady_clock::time_point clock{};
    std::atomic<int> waits = 0;
};

// 50 ms of the mix at one level (48 kHz stereo float).
std::vector<std::uint8_t> packet50ms(float level)
{
    std::vector<float> samples(2400 * 2, level);
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

struct Recorder {
    std::vector<std::size_t> chunkSizes;
    std::vector<bool> chunkSilent;
    int passes = 0;

    CaptureHooks hooks(ScriptedDevice& device)
    {
        CaptureHooks h;
        h.send = [this](const std::uint8_t* data, std::size_t size) {
            chunkSizes.push_back(size);
            chunkSilent.push_back(std::all_of(data, data + size, [](std::uint8_t byte) { return byte == 0; }));
        };
        h.volumePass = [this] { ++passes; };
        h.now = [&device] { return device.clock; };
        return h;
    }
};

} // namespace

TEST(CaptureLoop, SendsOneChunkPerPacketAndEndsQuietlyWhenTheStreamFails)
{
    ScriptedDevice device;
    const std::vector<float> sound(960 * 2, 0.25F);
    std::vector<std::uint8_t> bytes(sound.size() * sizeof(float));
    std::memcpy(bytes.data(), sound.data(), bytes.size());
    device.next.packets = {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 480 * 8),
                           std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), bytes};
    Recorder recorder;
    const std::atomic<bool> running{true};

    captureLoop(device, running, recorder.hooks(device)); // returns: the script ends in a failure

    // The single frame yields no sample and so no event.
    EXPECT_EQ(recorder.chunkSizes, (std::vector<std::size_t>{320, 640}));
}

// Digital silence is handed over in chunks of up to 150 ms; sound is never held back, and
// whatever silence precedes it goes first.
TEST(CaptureLoop, GathersDigitalSilenceButNeverHoldsSoundBack)
{
    ScriptedDevice device;
    const auto silence = packet50ms(0.0F);
    device.next.packets = {silence, silence, silence, silence, packet50ms(0.5F), silence};
    Recorder recorder;
    const std::atomic<bool> running{true};

    captureLoop(device, running, recorder.hooks(device)); // the script ends in a failure

    EXPECT_EQ(recorder.chunkSizes,
              (std::vector<std::size_t>{chunkOf(150ms), chunkOf(50ms), chunkOf(50ms), chunkOf(50ms)}));
    EXPECT_EQ(recorder.chunkSilent, (std::vector<bool>{true, true, false, true})) << "nothing is lost at the end";
}

// Once silence has lasted two seconds, nothing waits for it: it goes in chunks of a second.
// After sound, the 150 ms limit holds again.
TEST(CaptureLoop, LongSilenceIsHandedOverInChunksOfASecond)
{
    ScriptedDevice device;
    const auto silence = packet50ms(0.0F);
    for (int i = 0; i < 80; ++i)
        device.next.packets.push_back(silence);
    device.next.packets.push_back(packet50ms(0.5F));
    for (int i = 0; i < 3; ++i)
        device.next.packets.push_back(silence);
    Recorder recorder;
    const std::atomic<bool> running{true};

    captureLoop(device, running, recorder.hooks(device)); // the script ends in a failure

    std::vector<std::size_t> expected(13, chunkOf(150ms)); // the first 39 packets
    expected.insert(expected.end(), {chunkOf(1s), chunkOf(1s), chunkOf(50ms), chunkOf(50ms), chunkOf(150ms)});
    EXPECT_EQ(recorder.chunkSizes, expected);
    std::vector<bool> silent(expected.size(), true);
    silent[silent.size() - 2] = false;
    EXPECT_EQ(recorder.chunkSilent, silent);
}

TEST(CaptureLoop, HeldSilenceIsHandedOverWhenPacketsStop)
{
    ScriptedDevice device;
    device.next.packets = {packet50ms(0.0F)};
    device.next.failWhenDone = false;
    Recorder recorder;
    std::atomic<bool> running{true};
    auto hooks = recorder.hooks(device);
    const auto record = hooks.send;
    hooks.send = [&](const std::uint8_t* data, std::size_t size) {
        record(data, size);
        running = false;
    };

    captureLoop(device, running, hooks);

    // Held after the first wait; the third wait is 200 ms later, past the 150 ms limit.
    EXPECT_EQ(device.waits, 3);
    EXPECT_EQ(recorder.chunkSizes, (std::vector<std::size_t>{chunkOf(50ms)}));
}

TEST(CaptureLoop, RunsTheVolumePassEvery800Milliseconds)
{
    ScriptedDevice device;
    device.next.failWhenDone = false;
    Recorder recorder;
    std::atomic<bool> running{true};
    auto hooks = recorder.hooks(device);
    hooks.volumePass = [&] {
        ++recorder.passes;
        if (recorder.passes == 3)
            running = false;
    };

    captureLoop(device, running, hooks);

    // 100 ms per wait: the first pass after the ninth wait (more than 800 ms), then every 9.
    EXPECT_EQ(device.waits, 27);
}

TEST(CaptureController, StartAndStopRules)
{
    ScriptedDevice device;
    device.next.failWhenDone = false;
    device.streamsWaitUntilWoken = true; // a wait without limit: only the stop's wake ends it
    Recorder recorder;
    CaptureController controller(device, recorder.hooks(device));

    EXPECT_FALSE(controller.stop()); // stop without start: nothing to end

    controller.start();
    controller.start(); // already running: no second thread
    EXPECT_TRUE(controller.captureRunning());
    while (device.waits.load() == 0)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(controller.stop());
    EXPECT_FALSE(controller.captureRunning());
    EXPECT_EQ(device.opens, 1);

    // A start whose stream cannot be opened stays "running" until a stop.
    device.opensSucceed = false;
    controller.start();
    controller.start();
    EXPECT_TRUE(controller.captureRunning());
    EXPECT_TRUE(controller.stop());
    EXPECT_EQ(device.opens, 2);

    device.opensSucceed = true;
    controller.start();
    EXPECT_TRUE(controller.stop());
    EXPECT_EQ(device.opens, 3);
}
