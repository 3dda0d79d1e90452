#pragma once

#include <cstdint>
#include <vector>

namespace quorlin::host {

// The host's native audio as the request handler sees it. Main thread only.
class AudioControl {
public:
    virtual ~AudioControl() = default;

    // Starts capturing the system output; does nothing while capture is marked running.
    virtual void startCapture() = 0;

    // Stops capture, waits for the capture thread to end and gives every other program
    // its volume back. Valid when nothing is captured.
    virtual void stopCapture() = 0;

    // One pass over the other programs' audio streams, setting each to `volume` times
    // the volume it had before we first changed it.
    virtual void applySourceVolume(float volume) = 0;

    // Queues a clip of 16-bit little-endian mono PCM; the data is copied.
    virtual void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) = 0;

    // Streamed dub speech at the dub's rate (see channel::platform::StreamPcm): a new
    // turn, a chunk of the open turn (copied), the open turn's end.
    virtual void openPcmStream(float volume) = 0;
    virtual void appendPcmStream(const std::vector<std::uint8_t>& data) = 0;
    virtual void finishPcmStream() = 0;
};

} // namespace quorlin::host
