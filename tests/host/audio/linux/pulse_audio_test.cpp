// The native audio against a private PulseAudio server with a null sink: what the
// monitor of the default sink carries comes out as events, clips play in order, and
// other programs (paplay processes) are turned down and given their volume back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pulse/volume.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "host/audio/system_audio.h"
#include "tests/support/pulse_server.h"

using namespace quorlin;
using namespace quorlin::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Everything the audio channel received, as 16-bit samples.
struct Received {
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::size_t events = 0;
    bool malformedEvent = false; // empty or of odd length

    std::size_t sampleCount()
    {
        std::lock_guard lock(mutex);
        return samples.size();
    }

    std::vector<std::int16_t> since(std::size_t start)
    {
        std::lock_guard lock(mutex);
        return {samples.begin() + static_cast<std::ptrdiff_t>(std::min(start, samples.size())), samples.end()};
    }
};

class ReceivingSink final : public channel::EventSink {
public:
    explicit ReceivingSink(std::shared_ptr<Received> received) : received_(std::move(received)) {}
    void success(const channel::Value& event) override
    {
        const auto* bytes = event.as<channel::Bytes>();
        std::lock_guard lock(received_->mutex);
        ++received_->events;
        if (!bytes || bytes->empty() || bytes->size() % 2 != 0) {
            received_->malformedEvent = true;
            return;
        }
        for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
            received_->samples.push_back(static_cast<std::int16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    }

private:
    std::shared_ptr<Received> received_;
};

std::uint32_t turnedDown(std::uint32_t volume, float factor)
{
    return pa_sw_volume_multiply(volume, pa_sw_volume_from_linear(factor));
}

// PipeWire keeps volumes as floats: what it reports back may differ in the last units.
constexpr std::uint32_t volumeTolerance = 4;

MATCHER_P2(IsVolume, channels, value,
           "has " + testing::PrintToString(channels) + " channels at " + testing::PrintToString(value))
{
    if (arg.size() != static_cast<std::size_t>(channels))
        return false;
    for (std::uint32_t v : arg) {
        if (v + volumeTolerance < static_cast<std::uint32_t>(value)
            || v > static_cast<std::uint32_t>(value) + volumeTolerance)
            return false;
    }
    return true;
}

bool hasVolume(pid_t pid, std::size_t channels, std::uint32_t value)
{
    const auto input = sinkInputOfProcess(pid);
    return input && testing::Matches(IsVolume(channels, value))(input->volume);
}

std::vector<std::uint8_t> tone(double frequency, double seconds, int rate)
{
    std::vector<std::uint8_t> pcm;
    const int count = static_cast<int>(seconds * rate);
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<std::int16_t>(std::lrint(12000 * std::sin(2 * M_PI * frequency * i / rate)));
        pcm.push_back(static_cast<std::uint8_t>(s & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(s) >> 8) & 0xFF));
    }
    return pcm;
}

// Power of one frequency in a window (Goertzel).
double power(const std::int16_t* x, std::size_t n, double frequency, double rate)
{
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(n * n);
}

// The samples of a mono 16-bit WAV file (first "data" chunk).
std::pair<std::vector<std::int16_t>, int> readWav(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
               | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8
               | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16
               | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    int rate = 0;
    std::vector<std::int16_t> samples;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(&bytes[at], 4);
        std::size_t size = u32(at + 4);
        if (id == "fmt ")
            rate = static_cast<int>(u32(at + 12));
        if (id == "data") {
            size = std::min(size, bytes.size() - at - 8);
            for (std::size_t i = 0; i + 1 < size; i += 2)
                samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at + 8 + i])
                                                            | static_cast<unsigned char>(bytes[at + 9 + i]) << 8));
            break;
        }
        at += 8 + size + (size & 1);
    }
    return {samples, rate};
}

// First and last sample louder than `threshold`, in seconds.
std::pair<double, double> loudSpan(const std::vector<std::int16_t>& samples, int rate, int threshold)
{
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last)
        return {0, 0};
    return {static_cast<double>(first) / rate, static_cast<double>(last) / rate};
}

class PulseAudioTest : public testing::Test {
protected:
    virtual PulseServerOptions serverOptions() { return {}; }

    void SetUp() override
    {
        if (!PulseServer::installed())
            GTEST_SKIP() << PulseServer::kind() << " is not installed";
        server_ = std::make_unique<PulseServer>(serverOptions());
        ASSERT_TRUE(server_->start()) << server_->logText();
        stateFolder_ = fs::path(server_->folder()) / "state";
        received_ = std::make_shared<Received>();
        sink_.setSink(std::make_unique<ReceivingSink>(received_));
        audio_ = host::createSystemAudio(volumes_, sink_, stateFolder_.string());
    }

    void TearDown() override
    {
        audio_.reset();
        sink_.clear();
    }

    // Starts capture and waits for the first packet (the sink may start at high latency).
    void startCaptureAndWaitForAudio()
    {
        audio_->startCapture();
        ASSERT_TRUE(waitUntil([&] { return received_->sampleCount() > 0; }, 10s)) << "no audio captured";
    }

    // Waits until `seconds` more of audio have been captured after `start`.
    void waitForCapturedSeconds(std::size_t start, double seconds)
    {
        const auto wanted = start + static_cast<std::size_t>(seconds * 16000);
        ASSERT_TRUE(waitUntil([&] { return received_->sampleCount() >= wanted; }, 30s));
    }

    void setSourceVolume(float volume)
    {
        volumes_.sourceVolume = volume;
        audio_->applySourceVolume(volume);
    }

    std::unique_ptr<PulseServer> server_;
    fs::path stateFolder_;
    host::HostVolumes volumes_;
    host::AudioEventSink sink_;
    std::shared_ptr<Received> received_;
    std::unique_ptr<host::AudioControl> audio_;
};

struct SinkFormat {
    const char* name;
    const char* arguments;
};

void PrintTo(const SinkFormat& format, std::ostream* out)
{
    *out << format.name;
}

class CaptureFormats : public PulseAudioTest, public testing::WithParamInterface<SinkFormat> {
protected:
    PulseServerOptions serverOptions() override { return {GetParam().arguments, false}; }
};

} // namespace

TEST_P(CaptureFormats, SpeechOnTheOutputComesOutAs16kMonoEvents)
{
    const auto speech = fs::path(server_->folder()) / "speech.wav";
    ASSERT_TRUE(runProgram({"espeak-ng", "-v", "en+m3", "-w", speech.string(),
                            "The quick brown fox jumps over the lazy dog near the river bank."}));
    const auto [source, sourceRate] = readWav(speech);
    ASSERT_GT(sourceRate, 0);
    const auto [sourceFirst, sourceLast] = loudSpan(source, sourceRate, 1000);

    startCaptureAndWaitForAudio();
    const std::size_t start = received_->sampleCount();
    ASSERT_TRUE(runProgram({"paplay", speech.string()}));
    waitForCapturedSeconds(start, (sourceLast - sourceFirst) + 1.0);
    audio_->stopCapture();

    const auto captured = received_->since(start);
    const auto [first, last] = loudSpan(captured, 16000, 1000);
    EXPECT_NEAR(last - first, sourceLast - sourceFirst, 0.05);

    double sum = 0;
    const auto begin = static_cast<std::size_t>(first * 16000), end = static_cast<std::size_t>(last * 16000);
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(captured[i]) * captured[i];
    const double rms = std::sqrt(sum / static_cast<double>(end - begin));
    EXPECT_GT(rms, 4 * 260.0);
    std::lock_guard lock(received_->mutex);
    EXPECT_FALSE(received_->malformedEvent);
}

INSTANTIATE_TEST_SUITE_P(Sinks, CaptureFormats,
                         testing::Values(SinkFormat{"Float48k", "format=float32le rate=48000 channels=2"},
                                         SinkFormat{"Int16At44k", "format=s16le rate=44100 channels=2"}),
                         [](const testing::TestParamInfo<SinkFormat>& sink) { return std::string(sink.param.name); });

TEST_F(PulseAudioTest, TwoClipsPlayOneAfterTheOtherWithoutOverlap)
{
    startCaptureAndWaitForAudio();
    const std::size_t start = received_->sampleCount();
    audio_->playPcm(tone(500, 0.6, 24000), 24000, 1.0f);
    audio_->playPcm(tone(1500, 0.6, 24000), 24000, 1.0f);
    waitForCapturedSeconds(start, 2.5);
    audio_->stopCapture();

    const auto captured = received_->since(start);
    constexpr std::size_t window = 320; // 20 ms
    std::vector<char> kinds;
    for (std::size_t at = 0; at + window <= captured.size(); at += window) {
        const bool low = power(&captured[at], window, 500, 16000) > 1e6;
        const bool high = power(&captured[at], window, 1500, 16000) > 1e6;
        kinds.push_back(low && high ? 'X' : low ? 'L' : high ? 'H' : '.');
    }
    const std::string sequence(kinds.begin(), kinds.end());
    EXPECT_EQ(sequence.find('X'), std::string::npos) << sequence;
    const auto lastLow = sequence.rfind('L'), firstHigh = sequence.find('H');
    ASSERT_NE(lastLow, std::string::npos) << sequence;
    ASSERT_NE(firstHigh, std::string::npos) << sequence;
    EXPECT_LT(lastLow, firstHigh) << sequence;
    // Each clip played to its end: about 30 windows of each.
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), 'L'), 27) << sequence;
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), 'H'), 27) << sequence;
}

TEST_F(PulseAudioTest, EndingTheAudioCutsOffTheClipThatIsPlaying)
{
    audio_->playPcm(tone(500, 40.0, 24000), 24000, 1.0f);
    audio_->playPcm(tone(1500, 1.0, 24000), 24000, 1.0f);
    ASSERT_TRUE(waitUntil([] { return sinkInputOfProcess(getpid()).has_value(); }, 10s));
    // The dub asks for a short buffer, so it is heard soon after it is handed over (the
    // server's default is a quarter of a second).
    EXPECT_LE(sinkInputOfProcess(getpid())->bufferLatencyUsec, 60000.0);
    auto ending = std::async(std::launch::async, [this] { audio_.reset(); });
    // Playing the clip out would take 40 s; cut off, it ends at once. The bound only
    // tells the two apart, with room for a loaded machine.
    EXPECT_EQ(ending.wait_for(15s), std::future_status::ready);
}

// Streams a 500 Hz tone as one turn in chunks of `chunkMs`, each appended when it would
// arrive in real time, with the chunks listed in `stalls` (by index) arriving that much later.
void streamTone(host::AudioControl& audio, std::chrono::milliseconds chunkMs, double seconds,
                const std::map<std::size_t, std::chrono::milliseconds>& stalls = {})
{
    const auto pcm = tone(500, seconds, 24000);
    const std::size_t chunkBytes = static_cast<std::size_t>(chunkMs.count()) * 48;
    audio.openPcmStream(1.0f);
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0, index = 0; at < pcm.size(); at += chunkBytes, ++index) {
        if (const auto stall = stalls.find(index); stall != stalls.end())
            due += stall->second;
        std::this_thread::sleep_until(due);
        const auto end = pcm.begin() + static_cast<std::ptrdiff_t>(std::min(pcm.size(), at + chunkBytes));
        audio.appendPcmStream(std::vector<std::uint8_t>(pcm.begin() + static_cast<std::ptrdiff_t>(at), end));
        due += chunkMs;
    }
    audio.finishPcmStream();
}

// The captured sound in 10 ms windows: '#' where the tone sounds, '.' where it is quiet.
std::string soundingWindows(const std::vector<std::int16_t>& captured)
{
    constexpr std::size_t window = 160;
    std::string windows;
    for (std::size_t at = 0; at + window <= captured.size(); at += window)
        windows += power(&captured[at], window, 500, 16000) > 1e6 ? '#' : '.';
    return windows;
}

// The quiet windows between the first and the last sounding one.
std::size_t quietInside(const std::string& windows)
{
    const auto first = windows.find('#'), last = windows.rfind('#');
    if (first == std::string::npos)
        return 0;
    return static_cast<std::size_t>(std::count(windows.begin() + static_cast<std::ptrdiff_t>(first),
                                               windows.begin() + static_cast<std::ptrdiff_t>(last), '.'));
}

class StreamedTurns : public PulseAudioTest, public testing::WithParamInterface<int> {};

// A turn streamed in real time is heard as one sound at the sink's monitor, without a
// quiet 10 ms inside it; once finished it plays to its end and the stream closes.
TEST_P(StreamedTurns, ATurnStreamedInRealTimeHasNoQuietGapAndItsStreamClosesWhenPlayed)
{
    startCaptureAndWaitForAudio();
    const std::size_t start = received_->sampleCount();
    streamTone(*audio_, std::chrono::milliseconds(GetParam()), 1.5);
    waitForCapturedSeconds(start, 2.5);
    audio_->stopCapture();

    const auto windows = soundingWindows(received_->since(start));
    EXPECT_EQ(quietInside(windows), 0u) << windows;
    EXPECT_NEAR(std::count(windows.begin(), windows.end(), '#'), 150, 3) << windows;
    EXPECT_TRUE(waitUntil([] { return !sinkInputOfProcess(getpid()); }, 5s)) << "the drained stream is closed";
}

INSTANTIATE_TEST_SUITE_P(Chunks, StreamedTurns, testing::Values(40, 100),
                         [](const testing::TestParamInfo<int>& chunk) { return std::to_string(chunk.param) + "ms"; });

// The network stalls for 600 ms inside a turn: the sound stops once, all of it is still
// played, and the turn's end still closes the stream.
TEST_F(PulseAudioTest, AStallInsideAStreamedTurnPausesItAndPlaysTheRestAfterwards)
{
    startCaptureAndWaitForAudio();
    const std::size_t start = received_->sampleCount();
    streamTone(*audio_, 40ms, 1.2, {{15, 600ms}});
    waitForCapturedSeconds(start, 2.8);
    audio_->stopCapture();

    const auto windows = soundingWindows(received_->since(start));
    const auto first = windows.find('#'), last = windows.rfind('#');
    ASSERT_NE(first, std::string::npos) << windows;
    const std::string inside = windows.substr(first, last - first + 1);
    std::size_t pauses = 0;
    for (std::size_t at = 0; (at = inside.find("#.", at)) != std::string::npos; ++at)
        ++pauses;
    EXPECT_EQ(pauses, 1u) << "one pause, not a stutter: " << windows;
    EXPECT_GE(quietInside(windows), 40u) << windows;
    EXPECT_NEAR(std::count(windows.begin(), windows.end(), '#'), 120, 3) << windows;
    EXPECT_TRUE(waitUntil([] { return !sinkInputOfProcess(getpid()); }, 5s)) << "the drained stream is closed";
}

TEST_F(PulseAudioTest, OtherProgramsGoDownToTheFactorAndBackWhileOurOwnStreamIsUntouched)
{
    auto loud = startSilentPlayer("loud", 65536);
    auto quiet = startSilentPlayer("quiet", 32768);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(loud.pid()) && sinkInputOfProcess(quiet.pid()); }, 10s));
    constexpr auto dubRate = channel::platform::PlayPcm::dubSampleRate;
    audio_->playPcm(std::vector<std::uint8_t>(channel::pcmBytes(4s, dubRate), 0), dubRate, 1.0f); // our own stream
    ASSERT_TRUE(waitUntil([] { return sinkInputOfProcess(getpid()).has_value(); }, 10s));

    setSourceVolume(0.5f);
    setSourceVolume(0.5f); // the factor applies to the original, not to the lowered volume
    EXPECT_THAT(sinkInputOfProcess(loud.pid())->volume, IsVolume(2, turnedDown(65536, 0.5f)));
    EXPECT_THAT(sinkInputOfProcess(quiet.pid())->volume, IsVolume(2, turnedDown(32768, 0.5f)));
    EXPECT_THAT(sinkInputOfProcess(getpid())->volume, IsVolume(1, 65536u));
    EXPECT_TRUE(fs::exists(stateFolder_ / "turned-down-streams"));

    // A program that starts during capture is turned down by the next periodic pass.
    startCaptureAndWaitForAudio();
    auto late = startSilentPlayer("late", 65536);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([&] { return hasVolume(late.pid(), 2, turnedDown(65536, 0.5f)); }, 5s));
    RecordProperty("late_turned_down_ms", static_cast<int>((std::chrono::steady_clock::now() - started) / 1ms));

    audio_->stopCapture();
    EXPECT_THAT(sinkInputOfProcess(loud.pid())->volume, IsVolume(2, 65536u));
    EXPECT_THAT(sinkInputOfProcess(quiet.pid())->volume, IsVolume(2, 32768u));
    EXPECT_THAT(sinkInputOfProcess(late.pid())->volume, IsVolume(2, 65536u));
    EXPECT_FALSE(fs::exists(stateFolder_ / "turned-down-streams"));

    // Ending the program (destroying the audio) gives the volumes back too.
    setSourceVolume(0.0f);
    EXPECT_THAT(sinkInputOfProcess(quiet.pid())->volume, IsVolume(2, 0u));
    audio_.reset();
    EXPECT_THAT(sinkInputOfProcess(quiet.pid())->volume, IsVolume(2, 32768u));
}

TEST_F(PulseAudioTest, AKilledRunIsPutRightByTheNextStartWhereverTheStreamsNowPlay)
{
    ASSERT_TRUE(loadNullSink("other"));
    auto player = startSilentPlayer("player", 65536);
    auto moved = startSilentPlayer("moved", 65536);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(player.pid()) && sinkInputOfProcess(moved.pid()); }, 10s));
    {
        ChildProcess run({QUORLIN_VOLUME_HELPER, stateFolder_.string()});
        ASSERT_TRUE(waitUntil(
            [&] {
                return hasVolume(player.pid(), 2, turnedDown(65536, 0.25f))
                       && hasVolume(moved.pid(), 2, turnedDown(65536, 0.25f));
            },
            10s));
        run.end(SIGKILL);
    }
    ASSERT_THAT(sinkInputOfProcess(player.pid())->volume, IsVolume(2, turnedDown(65536, 0.25f)));
    ASSERT_TRUE(fs::exists(stateFolder_ / "turned-down-streams"));
    // Before the next start the user moves one program to another output.
    ASSERT_TRUE(moveStreamOfProcess(moved.pid(), "other"));

    audio_.reset();
    audio_ = host::createSystemAudio(volumes_, sink_, stateFolder_.string());
    EXPECT_THAT(sinkInputOfProcess(player.pid())->volume, IsVolume(2, 65536u));
    EXPECT_THAT(sinkInputOfProcess(moved.pid())->volume, IsVolume(2, 65536u));
    EXPECT_FALSE(fs::exists(stateFolder_ / "turned-down-streams"));
}

// The default output "virt" is the captured one; "other" is a second output.
TEST_F(PulseAudioTest, AStreamMovedToAnotherOutputGetsItsVolumeBackAndOnesPlayingThereAreLeftAlone)
{
    ASSERT_TRUE(loadNullSink("other"));
    auto moved = startSilentPlayer("moved", 65536);
    auto elsewhere = startSilentPlayer("elsewhere", 65536);
    ASSERT_TRUE(moveStreamOfProcess(elsewhere.pid(), "other"));

    setSourceVolume(0.5f);
    EXPECT_THAT(sinkInputOfProcess(moved.pid())->volume, IsVolume(2, turnedDown(65536, 0.5f)));
    EXPECT_THAT(sinkInputOfProcess(elsewhere.pid())->volume, IsVolume(2, 65536u));

    ASSERT_TRUE(moveStreamOfProcess(moved.pid(), "other"));
    setSourceVolume(0.5f);
    audio_->stopCapture();
    EXPECT_THAT(sinkInputOfProcess(moved.pid())->volume, IsVolume(2, 65536u));
    EXPECT_THAT(sinkInputOfProcess(elsewhere.pid())->volume, IsVolume(2, 65536u));
    EXPECT_FALSE(fs::exists(stateFolder_ / "turned-down-streams"));
}

TEST_F(PulseAudioTest, WhenTheDefaultOutputChangesTheCapturedOneStaysTurnedDownAndComesBack)
{
    // A program the user routed to "virt" stays there when the default changes (one
    // that follows the default moves along).
    ASSERT_TRUE(loadNullSink("other"));
    ASSERT_TRUE(setDefaultSink("other"));
    auto routed = startSilentPlayer("routed", 65536);
    ASSERT_TRUE(moveStreamOfProcess(routed.pid(), "virt"));
    ASSERT_TRUE(setDefaultSink("virt"));

    startCaptureAndWaitForAudio(); // records "virt" until capture stops
    setSourceVolume(0.5f);
    EXPECT_THAT(sinkInputOfProcess(routed.pid())->volume, IsVolume(2, turnedDown(65536, 0.5f)));

    ASSERT_TRUE(setDefaultSink("other"));
    auto newcomer = startSilentPlayer("newcomer", 65536);
    ASSERT_TRUE(playsOn(newcomer.pid(), "other"));
    setSourceVolume(0.5f);
    EXPECT_THAT(sinkInputOfProcess(newcomer.pid())->volume, IsVolume(2, 65536u)); // not captured
    EXPECT_THAT(sinkInputOfProcess(routed.pid())->volume, IsVolume(2, turnedDown(65536, 0.5f)));
    ASSERT_TRUE(playsOn(routed.pid(), "virt"));

    audio_->stopCapture();
    EXPECT_THAT(sinkInputOfProcess(routed.pid())->volume, IsVolume(2, 65536u));
    EXPECT_THAT(sinkInputOfProcess(newcomer.pid())->volume, IsVolume(2, 65536u));
    EXPECT_FALSE(fs::exists(stateFolder_ / "turned-down-streams"));
}

// While nothing plays, the monitor carries digital silence, which capture hands over a few
// times a second instead of once per 50 ms packet, and about once a second when it has
// lasted two seconds. With the output suspended no packet comes at all, and a stop must
// still end capture (it wakes the capture thread's wait).
TEST_F(PulseAudioTest, SilenceComesInFewerEventsAndAStopEndsCaptureWhenNoPacketComes)
{
    startCaptureAndWaitForAudio(); // 150 ms at most
    // Events a second while `seconds` more of silence are captured.
    const auto eventsPerSecondOver = [this](double seconds) {
        std::size_t start = 0;
        std::size_t eventsBefore = 0;
        {
            std::lock_guard lock(received_->mutex);
            start = received_->samples.size();
            eventsBefore = received_->events;
        }
        waitForCapturedSeconds(start, seconds);
        std::lock_guard lock(received_->mutex);
        EXPECT_TRUE(std::all_of(received_->samples.begin() + static_cast<std::ptrdiff_t>(start),
                                received_->samples.end(), [](std::int16_t sample) { return sample == 0; }));
        return static_cast<double>(received_->events - eventsBefore)
               / (static_cast<double>(received_->samples.size() - start) / 16000);
    };
    const double early = eventsPerSecondOver(1.6);
    EXPECT_LT(early, 10.0) << "50 ms packets, 20 a second, would each be an event";
    EXPECT_GT(early, 4.0) << "silence right after capture starts waits no longer than 150 ms";
    EXPECT_LT(eventsPerSecondOver(3.0), 2.0) << "silence that has lasted two seconds comes in one-second chunks";

    ASSERT_TRUE(runProgram({"pactl", "suspend-sink", "virt", "1"}));
    std::this_thread::sleep_for(500ms);
    const auto stopping = std::chrono::steady_clock::now();
    audio_->stopCapture();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

// Capture alone does not keep an idle output awake: PulseAudio suspends an output that has
// played nothing for a while (module-suspend-on-idle, which desktops load), and that stops
// the monitor's packets too, so a session listening to silence costs nothing and lets the
// sound card sleep. The next sound wakes the output and is captured, and a program that
// starts playing into the sleeping output is turned down by the next volume pass, which
// runs on the capture thread and so only once packets come again.
TEST_F(PulseAudioTest, CaptureLetsAnIdleOutputSuspendAndHearsTheNextSound)
{
    if (PulseServer::kind() != "pulseaudio")
        GTEST_SKIP() << "PipeWire's pulse server (0.3.65) keeps a recorded output from suspending";
    ASSERT_TRUE(runProgram({"pactl", "load-module", "module-suspend-on-idle", "timeout=1"}));
    const auto hearsTone = [this] {
        const std::size_t start = received_->sampleCount();
        audio_->playPcm(tone(500, 0.4, 24000), 24000, 1.0f);
        return waitUntil(
            [&] {
                const auto captured = received_->since(start);
                return std::any_of(captured.begin(), captured.end(), [](std::int16_t sample) { return sample > 3000; });
            },
            10s);
    };

    audio_->startCapture();
    setSourceVolume(0.5f);
    ASSERT_TRUE(hearsTone()) << "no tone captured";
    EXPECT_TRUE(waitUntil([] { return sinkState("virt") == "SUSPENDED"; }, 10s))
        << "capture kept the output awake: " << sinkState("virt");
    EXPECT_TRUE(hearsTone()) << "the tone played after the output slept was not captured";

    ASSERT_TRUE(waitUntil([] { return sinkState("virt") == "SUSPENDED"; }, 10s));
    auto newcomer = startSilentPlayer("newcomer", 65536);
    EXPECT_TRUE(waitUntil([&] { return hasVolume(newcomer.pid(), 2, turnedDown(65536, 0.5f)); }, 5s))
        << "a program that woke the output was not turned down";
    audio_->stopCapture();
}

TEST_F(PulseAudioTest, CaptureEndsQuietlyWhenTheServerDiesAndStartsAgainWithANewOne)
{
    startCaptureAndWaitForAudio();
    server_->stop(true);
    const auto stopping = std::chrono::steady_clock::now();
    audio_->stopCapture(); // returns: the capture thread noticed the loss
    RecordProperty("stop_ms", static_cast<int>((std::chrono::steady_clock::now() - stopping) / 1ms));
    audio_->applySourceVolume(0.5f); // no server: changes nothing, does not hang
    audio_->playPcm(tone(500, 0.2, 24000), 24000, 1.0f);

    ASSERT_TRUE(server_->start()) << server_->logText();
    const std::size_t before = received_->sampleCount();
    audio_->startCapture();
    EXPECT_TRUE(waitUntil([&] { return received_->sampleCount() > before; }, 10s));
    audio_->stopCapture();
}

namespace {

class RememberingServer : public PulseAudioTest {
protected:
    PulseServerOptions serverOptions() override
    {
        PulseServerOptions options;
        options.streamRestore = true;
        return options;
    }
};

} // namespace

TEST_F(RememberingServer, AProgramWhoseStreamEndedWhileTurnedDownStartsItsNextStreamAtItsOwnVolume)
{
    auto first = startSilentPlayer("player", 65536);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(first.pid()).has_value(); }, 10s));
    setSourceVolume(0.25f);
    ASSERT_THAT(sinkInputOfProcess(first.pid())->volume, IsVolume(2, turnedDown(65536, 0.25f)));

    first.end(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return sinkInputs().empty(); }, 10s));
    setSourceVolume(0.25f); // a later pass: the server's memory has been put right before it ends

    auto next = startSilentPlayer("player", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(next.pid()).has_value(); }, 10s));
    EXPECT_THAT(sinkInputOfProcess(next.pid())->volume, IsVolume(2, 65536u));
}

namespace {

// Which of two tones each 20 ms window of `samples` carries: 'L' (500 Hz), 'H' (1500 Hz),
// 'X' (both) or '.' (neither).
std::string toneWindows(const std::vector<std::int16_t>& samples)
{
    constexpr std::size_t window = 320;
    std::string kinds;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        const bool low = power(&samples[at], window, 500, 16000) > 1e6;
        const bool high = power(&samples[at], window, 1500, 16000) > 1e6;
        kinds.push_back(low && high ? 'X' : low ? 'L' : high ? 'H' : '.');
    }
    return kinds;
}

} // namespace

// Two programs play different tones; with the high one chosen, only its tone is captured
// and only its stream is turned down. When it ends and starts again (a new stream of the
// same program) it is picked up, and a stop gives its volume back.
TEST_F(PulseAudioTest, OneChosenProgramIsHeardAloneTurnedDownAloneAndPickedUpWhenItPlaysAgain)
{
    auto low = startTonePlayer(server_->folder(), "lowtone", 500);
    auto high = std::make_unique<ChildProcess>(startTonePlayer(server_->folder(), "hightone", 1500));
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(low.pid()) && sinkInputOfProcess(high->pid()); }, 10s));

    const auto programs = audio_->listPrograms();
    ASSERT_TRUE(programs.has_value());
    EXPECT_THAT(*programs, testing::UnorderedElementsAre(host::AudioProgram{"lowtone", "lowtone", ""},
                                                         host::AudioProgram{"hightone", "hightone", ""}));

    audio_->setCapturedProgram("hightone");
    startCaptureAndWaitForAudio();
    setSourceVolume(0.5f);
    const auto heardAlone = [this](const char* when) {
        const std::size_t start = received_->sampleCount();
        waitForCapturedSeconds(start, 1.0);
        const std::string windows = toneWindows(received_->since(start));
        EXPECT_EQ(windows.find_first_of("LX"), std::string::npos) << when << ": " << windows;
        EXPECT_GE(std::count(windows.begin(), windows.end(), 'H'), 40) << when << ": " << windows;
    };
    heardAlone("first run");
    EXPECT_THAT(sinkInputOfProcess(high->pid())->volume, IsVolume(1, turnedDown(65536, 0.5f)));
    EXPECT_THAT(sinkInputOfProcess(low.pid())->volume, IsVolume(1, 65536u));

    // The program ends; capture waits quietly; the program's next run is picked up.
    high.reset();
    ASSERT_TRUE(waitUntil([&] { return sinkInputs().size() == 1; }, 10s));
    std::this_thread::sleep_for(300ms);
    high = std::make_unique<ChildProcess>(startTonePlayer(server_->folder(), "hightone", 1500));
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(high->pid()).has_value(); }, 10s));
    heardAlone("second run");
    EXPECT_TRUE(waitUntil([&] { return hasVolume(high->pid(), 1, turnedDown(65536, 0.5f)); }, 5s));
    EXPECT_THAT(sinkInputOfProcess(low.pid())->volume, IsVolume(1, 65536u));

    audio_->stopCapture();
    EXPECT_THAT(sinkInputOfProcess(high->pid())->volume, IsVolume(1, 65536u));
    EXPECT_FALSE(fs::exists(stateFolder_ / "turned-down-streams"));
}

// The chosen program's stream is followed to another output, and stays turned down there.
TEST_F(PulseAudioTest, AChosenProgramMovedToAnotherOutputIsFollowed)
{
    ASSERT_TRUE(loadNullSink("other"));
    auto high = startTonePlayer(server_->folder(), "hightone", 1500);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(high.pid()).has_value(); }, 10s));
    audio_->setCapturedProgram("hightone");
    startCaptureAndWaitForAudio();
    setSourceVolume(0.5f);

    ASSERT_TRUE(moveStreamOfProcess(high.pid(), "other"));
    std::this_thread::sleep_for(300ms);
    const std::size_t start = received_->sampleCount();
    waitForCapturedSeconds(start, 1.0);
    const std::string windows = toneWindows(received_->since(start));
    EXPECT_GE(std::count(windows.begin(), windows.end(), 'H'), 40) << windows;
    EXPECT_TRUE(waitUntil([&] { return hasVolume(high.pid(), 1, turnedDown(65536, 0.5f)); }, 5s));

    audio_->stopCapture();
    EXPECT_THAT(sinkInputOfProcess(high.pid())->volume, IsVolume(1, 65536u));
}

// A program that plays two streams at once (two tabs, a game's music and its voices) is
// heard whole: its streams are mixed.
TEST_F(PulseAudioTest, TheStreamsOfAChosenProgramAreHeardTogether)
{
    auto low = startTonePlayer(server_->folder(), "twotones", 500);
    auto high = startTonePlayer(server_->folder(), "twotones", 1500);
    ASSERT_TRUE(waitUntil([&] { return sinkInputOfProcess(low.pid()) && sinkInputOfProcess(high.pid()); }, 10s));
    audio_->setCapturedProgram("twotones");
    startCaptureAndWaitForAudio();

    const std::size_t start = received_->sampleCount();
    waitForCapturedSeconds(start, 1.0);
    const std::string windows = toneWindows(received_->since(start));
    EXPECT_GE(std::count(windows.begin(), windows.end(), 'X'), 40) << windows;
    audio_->stopCapture();
}
