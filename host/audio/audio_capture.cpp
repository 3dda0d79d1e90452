/*
 * Runs audio capture on a thread of its own: packets are taken from the stream, converted, and
 * passed through the silence hold to the send hook. The controller and the loop share one atomic
 * flag, which the controller sets and clears and the loop only reads. A loop that ends by itself
 * leaves the flag set, so stop() must come before the next start().
 */
#include "host/audio/audio_capture.h"

#include <vector>

#include "host/audio/silence_hold.h"

namespace quorlin::host::audio {

void captureLoop(CaptureDevice& device, const std::atomic<bool>& running, const CaptureHooks& hooks)
{
    const std::unique_ptr<CaptureStream> stream = device.open();
    if (!stream)
        return;
    const MixFormat format = stream->format();
    if (format.sampleRate == 0 || format.bitsPerSample == 0)
        return;
    PacketConverter converter(format);
    SilenceHold silence([&hooks](const std::uint8_t* data, std::size_t size) {
        if (hooks.send)
            hooks.send(data, size);
    });
    auto lastVolumePass = hooks.now();

    while (running.load()) {
        stream->waitForPacket();
        const auto now = hooks.now();
        // Tested once per wake-up, so the period is a minimum: with checks 800 ms and 810 ms after
        // the last pass, only the second runs it.
        if (now - lastVolumePass > volumePassPeriod) {
            if (hooks.volumePass)
                hooks.volumePass();
            lastVolumePass = now;
        }
        silence.expire(now);
        auto frames = stream->nextPacketFrames();
        if (!frames) {
            silence.release();
            return;
        }
        while (*frames != 0 && running.load()) {
            CapturePacket packet;
            if (!stream->getPacket(packet))
                break;
            std::vector<std::uint8_t> chunk;
            converter.convert(packet.data, packet.frames, packet.silent, chunk);
            // Only after the conversion, because packet.data is valid only until this call; chunk
            // has its own storage.
            stream->releasePacket();
            silence.pass(chunk, now);
            frames = stream->nextPacketFrames();
            // A failure only ends the inner loop here; the outer loop asks the stream again, and a
            // failure there ends the capture.
            if (!frames)
                frames = 0;
        }
    }
    silence.release();
}

CaptureController::~CaptureController()
{
    stop();
}

void CaptureController::start()
{
    if (captureRunning_.exchange(true))
        return;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (captureThread_.joinable())
        captureThread_.join();
    captureThread_ = std::thread([this] { captureLoop(device_, captureRunning_, hooks_); });
}

bool CaptureController::stop()
{
    // Cleared before the wake-up; otherwise the loop could wake, still read true and wait again.
    const bool wasRunning = captureRunning_.exchange(false);
    device_.wake();
    // A thread cannot join itself, so a call from the capture thread skips the wait.
    if (captureThread_.joinable() && captureThread_.get_id() != std::this_thread::get_id())
        captureThread_.join();
    return wasRunning;
}

} // namespace quorlin::host::audio
