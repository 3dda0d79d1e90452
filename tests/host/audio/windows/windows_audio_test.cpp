// The Windows audio backend on a real audio engine: under Wine its PulseAudio driver,
// where the default capture endpoint is the private server's sink monitor, so what the
// program plays can be recorded. Wine cannot do loopback on a render endpoint, process
// loopback or session volumes; those paths need real Windows.
#include <windows.h>

#include <ks.h>
#include <ksmedia.h>
#include <mmsystem.h>

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/audio/audio_capture.h"
#include "host/audio/playback_queue.h"
#include "host/audio/source_volume.h"
#include "host/audio/wav_clip.h"
#include "host/audio/windows/audio_sessions.h"
#include "host/audio/windows/com_ptr.h"
#include "host/audio/windows/mix_format.h"
#include "host/audio/windows/playsound_player.h"
#include "host/audio/windows/program_processes.h"
#include "host/audio/windows/session_programs.h"
#include "host/audio/windows/wasapi_capture.h"
#include "tests/host/audio/windows/tone_analysis.h"

namespace quorlin::host::audio::windows {
namespace {

using namespace std::chrono_literals;
using test::countOf;
using test::tonePcm;
using test::windowTones;

// The monitor of the private server's sink, event-driven, through the same stream class
// the program records the output with.
constexpr CaptureEndpoint monitorOfTheOutput{eCapture, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, false};

// Records through the capture thread until `enough` says so or 20 s have passed.
class Recording {
public:
    explicit Recording(WasapiCaptureDevice& device)
        : controller_(device, {[this](const std::uint8_t* data, std::size_t size) {
                                   std::lock_guard lock(mutex_);
                                   pcm_.insert(pcm_.end(), data, data + size);
                                   ++chunks_;
                                   changed_.notify_all();
                               },
                               [] {}})
    {
        controller_.start();
    }
    ~Recording() { controller_.stop(); }

    template <typename Enough>
    bool waitFor(Enough enough)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return enough(pcm_, chunks_); });
    }

    std::vector<std::uint8_t> pcm()
    {
        std::lock_guard lock(mutex_);
        return pcm_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> pcm_;
    int chunks_ = 0;
    CaptureController controller_;
};

std::string heard(const std::vector<int>& windows)
{
    std::string text;
    for (int frequency : windows)
        text += std::to_string(frequency) + " ";
    return text;
}

const std::vector<int> testTones{440, 1000};

bool holdsTone(const std::vector<std::uint8_t>& pcm, int tone, int windows)
{
    return countOf(windowTones(pcm, testTones), tone) >= windows;
}

TEST(WindowsMixFormat, FloatAndIntegerMixesAreReadAndEverythingElseIsSilence)
{
    const auto plain = [](WORD tag, DWORD rate, WORD bits) {
        WAVEFORMATEX format = {};
        format.wFormatTag = tag;
        format.nChannels = 2;
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = bits;
        return format;
    };
    const auto extensible = [](const GUID& subFormat, WORD bits) {
        WAVEFORMATEXTENSIBLE format = {};
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.nChannels = 6;
        format.Format.nSamplesPerSec = 48000;
        format.Format.wBitsPerSample = bits;
        format.Format.cbSize = 22;
        format.SubFormat = subFormat;
        return format;
    };

    EXPECT_EQ(classifyMixFormat(plain(WAVE_FORMAT_IEEE_FLOAT, 48000, 32)),
              (MixFormat{SampleKind::Float, 48000, 2, 32}));
    EXPECT_EQ(classifyMixFormat(plain(WAVE_FORMAT_PCM, 44100, 16)), (MixFormat{SampleKind::Integer, 44100, 2, 16}));
    auto floatMix = extensible(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 32);
    EXPECT_EQ(classifyMixFormat(floatMix.Format), (MixFormat{SampleKind::Float, 48000, 6, 32}));
    auto integerMix = extensible(KSDATAFORMAT_SUBTYPE_PCM, 24);
    EXPECT_EQ(classifyMixFormat(integerMix.Format), (MixFormat{SampleKind::Integer, 48000, 6, 24}))
        << "read as silence by the conversion, like 8-bit";

    EXPECT_FALSE(classifyMixFormat(plain(WAVE_FORMAT_ALAW, 8000, 8)));
    EXPECT_FALSE(classifyMixFormat(plain(WAVE_FORMAT_PCM, 0, 16)));
    EXPECT_FALSE(classifyMixFormat(plain(WAVE_FORMAT_IEEE_FLOAT, 48000, 0)));
    const GUID aLaw = {0x00000006, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    auto unknown = extensible(aLaw, 8);
    EXPECT_FALSE(classifyMixFormat(unknown.Format));
    auto cut = extensible(KSDATAFORMAT_SUBTYPE_PCM, 16);
    cut.Format.cbSize = 0; // says extensible but carries no sub-format
    EXPECT_FALSE(classifyMixFormat(cut.Format));
}

TEST(WindowsCapture, RecordsWhatIsPlayedAsSixteenKilohertzMono)
{
    WasapiCaptureDevice device(monitorOfTheOutput);
    Recording recording(device);
    ASSERT_TRUE(recording.waitFor([](const auto&, int chunks) { return chunks > 0; }))
        << "no packets: is the private PulseAudio server running (scripts/test-windows.sh)?";

    const auto clip = buildWavClip(tonePcm(440, 3.0), 1.0f, 24000);
    PlaySoundW(reinterpret_cast<LPCWSTR>(clip.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
    EXPECT_TRUE(recording.waitFor([](const auto& pcm, int) { return holdsTone(pcm, 440, 20); }));
    PlaySoundW(nullptr, nullptr, 0);
    EXPECT_EQ(recording.pcm().size() % 2, 0u);
}

// The program's own choice: process loopback first, then the output's loopback. Wine has
// neither (the activation fails, the render endpoint refuses loopback), so this runs the
// activation and its fallback and must end without a stream, quietly; on Windows a stream opens.
TEST(WindowsCapture, TheProgramsEndpointOpensOrFailsQuietly)
{
    std::thread captureThread([] {
        WasapiCaptureDevice device;
        auto stream = device.open();
        if (stream) {
            EXPECT_GT(stream->format().sampleRate, 0u);
        }
    });
    captureThread.join();
}

// One program chosen: it is known by its executable's path, whatever the case. Where
// process loopback is missing (Wine; Windows before build 20348) the choice is dropped
// (everything is captured) and no program is offered; where it exists a stream opens in
// the process loopback's format and waits for the program (this test process plays nothing).
TEST(WindowsPrograms, AProgramIsKnownByItsPathAndItsCaptureOpensOrFailsQuietly)
{
    const std::string own = processImagePath(GetCurrentProcessId());
    EXPECT_THAT(own, testing::EndsWith("windows_audio_test.exe"));
    EXPECT_TRUE(sameProgram("C:\\Program Files\\VLC\\vlc.exe", "c:\\program files\\vlc\\VLC.EXE"));
    EXPECT_FALSE(sameProgram("C:\\Program Files\\VLC\\vlc.exe", "C:\\Program Files\\VLC\\vlc2.exe"));
    EXPECT_FALSE(sameProgram("", ""));

    std::thread captureThread([&] {
        WasapiCaptureDevice device;
        device.setProgram(own);
        if (!processLoopbackAvailable()) {
            EXPECT_EQ(device.capturedProgram(), "");
            return;
        }
        auto stream = device.open();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->format().sampleRate, 48000u);
        stream->waitForPacket(); // bounded
        EXPECT_EQ(stream->nextPacketFrames(), std::optional<std::size_t>(0));
    });
    captureThread.join();

    ThreadComApartment com;
    const auto programs = SessionProgramList().listPrograms();
    ASSERT_EQ(programs.has_value(), processLoopbackAvailable());
    for (const auto& program : programs.value_or(std::vector<AudioProgram>{}))
        EXPECT_FALSE(sameProgram(program.id, own)) << "our own process is not offered";
}

TEST(WindowsPlayback, ClipsPlayInOrderEachToItsEndWithoutOverlap)
{
    WasapiCaptureDevice device(monitorOfTheOutput);
    Recording recording(device);
    ASSERT_TRUE(recording.waitFor([](const auto&, int chunks) { return chunks > 0; }));

    PlaySoundPlayer player;
    {
        PlaybackQueue queue(player);
        queue.playPcm(tonePcm(440, 0.8), 24000, 1.0f);
        queue.playPcm(tonePcm(1000, 0.8), 24000, 1.0f);
        ASSERT_TRUE(recording.waitFor([](const auto& pcm, int) {
            const auto windows = windowTones(pcm, testTones);
            return countOf(windows, 1000) >= 20 && windows.back() == 0;
        })) << "both tones, and silence after the second; heard: "
            << heard(windowTones(recording.pcm(), testTones));
    }

    // Each clip lasts 0.8 s (40 windows); drop-outs of the emulated path cost a few.
    const auto windows = windowTones(recording.pcm(), testTones);
    const auto first = [&](int tone) { return std::find(windows.begin(), windows.end(), tone) - windows.begin(); };
    const auto last = [&](int tone) { return windows.rend() - std::find(windows.rbegin(), windows.rend(), tone) - 1; };
    EXPECT_GE(countOf(windows, 440), 20) << heard(windows);
    EXPECT_LT(last(440), first(1000)) << "the second clip started after the first had ended; heard: " << heard(windows);
    EXPECT_LE(last(1000) - first(440) + 1, 100) << "no clip was played twice: " << heard(windows);
}

TEST(WindowsPlayback, CuttingOffStopsTheClipThatIsPlaying)
{
    PlaySoundPlayer player;
    const auto clip = buildWavClip(tonePcm(440, 30.0), 0.5f, 24000);
    std::thread worker([&] { player.play(clip); });
    std::this_thread::sleep_for(500ms);
    const auto cut = std::chrono::steady_clock::now();
    player.cutOff();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cut, 29s) << "play() returned long before the clip's end";
    player.play(clip); // returns at once: nothing plays after the cut
}

TEST(WindowsSessions, WithoutReachableSessionsAPassChangesNothing)
{
    ThreadComApartment com;
    AudioSessionList sessions(VolumeRecordFile(std::filesystem::temp_directory_path() / "quorlin-test-records"));
    if (sessions.listStreams())
        GTEST_SKIP() << "this audio engine lists sessions (real Windows): its calls are checked there";
    SourceVolumeControl control(sessions, GetCurrentProcessId());
    control.applySourceVolume(0.24f, false);
    control.applySourceVolume(1.0f, true);
    EXPECT_TRUE(control.records().empty());
    EXPECT_THAT(sessions.turnedDown({{0.5}}, 0.24f).channels, testing::ElementsAre(0.5f * 0.24f));
}

} // namespace
} // namespace quorlin::host::audio::windows
