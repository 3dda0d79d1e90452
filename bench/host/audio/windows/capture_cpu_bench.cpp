// CPU time of capture on Windows: the host's capture loop (WASAPI packets converted to
// 16 kHz mono and handed to a sink) against a bare loop that only reads and releases the
// same endpoint's packets, each for the same time while a tone plays. Prints one line per
// recorder and their ratio.
//
//   windows_capture_bench [seconds] [--endpoint-loopback | --default-input]
// The program records the default output as loopback; under Wine, which cannot, pass
// --default-input to record the capture endpoint (the audio server's monitor).
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <thread>

#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "host/audio/audio_capture.h"
#include "host/audio/wav_clip.h"
#include "host/audio/windows/com_ptr.h"
#include "host/audio/windows/wasapi_capture.h"

using namespace quorlin::host::audio;
using namespace quorlin::host::audio::windows;

namespace {

double threadCpuSeconds(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Figures {
    double cpuSeconds = 0;
    double packets = 0;
    std::int64_t bytesOut = 0;
};

// Runs `recorder` on a thread of its own for `duration` (it ends when `running` goes
// false) and returns that thread's CPU time.
template <typename Recorder>
double threadCpuWhile(std::chrono::seconds duration, Recorder recorder)
{
    std::atomic<bool> running{true};
    double cpu = 0;
    std::thread thread([&] {
        recorder(running);
        cpu = threadCpuSeconds(GetCurrentThread());
    });
    std::this_thread::sleep_for(duration);
    running = false;
    thread.join();
    return cpu;
}

// The host path: the very capture loop the program runs.
Figures hostLoop(const CaptureEndpoint& endpoint, std::chrono::seconds duration)
{
    WasapiCaptureDevice device(endpoint);
    Figures figures;
    CaptureHooks hooks;
    hooks.send = [&](const std::uint8_t*, std::size_t size) {
        ++figures.packets;
        figures.bytesOut += static_cast<std::int64_t>(size);
    };
    hooks.volumePass = [] {};
    figures.cpuSeconds =
        threadCpuWhile(duration, [&](const std::atomic<bool>& running) { captureLoop(device, running, hooks); });
    return figures;
}

// The reference: open, wait for packets and release them, nothing else.
Figures bareLoop(const CaptureEndpoint& endpoint, std::chrono::seconds duration)
{
    Figures figures;
    figures.cpuSeconds = threadCpuWhile(duration, [&](const std::atomic<bool>& running) {
        WasapiCaptureDevice device(endpoint);
        auto stream = device.open();
        while (stream && running) {
            stream->waitForPacket();
            for (auto frames = stream->nextPacketFrames(); frames && *frames > 0 && running;
                 frames = stream->nextPacketFrames()) {
                CapturePacket packet;
                if (!stream->getPacket(packet))
                    break;
                ++figures.packets;
                stream->releasePacket();
            }
        }
    });
    return figures;
}

std::vector<std::uint8_t> tone(double seconds)
{
    std::vector<std::uint8_t> pcm;
    constexpr int rate = quorlin::channel::platform::PlayPcm::dubSampleRate;
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
        pcm.push_back(static_cast<std::uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return buildWavClip(pcm, 1.0f, rate);
}

} // namespace

int main(int argc, char** argv)
{
    std::chrono::seconds duration{20};
    CaptureEndpoint endpoint;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default-input") == 0)
            endpoint = {eCapture, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, false};
        else if (std::strcmp(argv[i], "--endpoint-loopback") == 0)
            endpoint.excludeOwnProcessTree = false;
        else
            duration = std::chrono::seconds(std::atoi(argv[i]));
    }
    const auto clip = tone(static_cast<double>(2 * duration.count() + 5));
    PlaySoundW(reinterpret_cast<LPCWSTR>(clip.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);

    const Figures bare = bareLoop(endpoint, duration);
    const Figures host = hostLoop(endpoint, duration);
    PlaySoundW(nullptr, nullptr, 0);

    const double seconds = static_cast<double>(duration.count());
    std::printf("bare read : %.3f s CPU, %.0f packets/s\n", bare.cpuSeconds, bare.packets / seconds);
    std::printf("host path : %.3f s CPU, %.0f events/s, %.2f s of 16 kHz audio per second\n", host.cpuSeconds,
                host.packets / seconds,
                quorlin::channel::pcmSeconds(host.bytesOut, quorlin::channel::audioSampleRate) / seconds);
    std::printf("ratio     : %.2f\n", bare.cpuSeconds > 0 ? host.cpuSeconds / bare.cpuSeconds : 0.0);
    return host.packets > 0 ? 0 : 1;
}
