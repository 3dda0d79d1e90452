#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::host {

// A program that plays sound now: the identity it is chosen and remembered by (stable
// across its streams and runs), the name to show and its icon's name in the desktop's
// icon theme ("" for none).
struct AudioProgram {
    std::string id;
    std::string name;
    std::string icon;
    friend bool operator==(const AudioProgram&, const AudioProgram&) = default;
};

// The host's native audio as the request handler sees it. Main thread only.
class AudioControl {
public:
    virtual ~AudioControl() = default;

    // Starts capturing the system output; does nothing while capture is marked running.
    virtual void startCapture() = 0;

    // The program the next startCapture() listens to, by AudioProgram::id ("" for
    // everything the computer plays). Only that program is then turned down. A backend
    // that cannot capture one program keeps to everything.
    virtual void setCapturedProgram(const std::string& /*program*/) {}

    // The programs playing sound now, our own left out; nullopt where the system cannot
    // capture one program (then only everything is offered).
    virtual std::optional<std::vector<AudioProgram>> listPrograms() { return std::nullopt; }

    // Stops capture, waits for the capture thread to end and gives every other program
    // its volume back. Valid when nothing is captured.
    virtual void stopCapture() = 0;

    // One pass over the other programs' audio streams, setting each to `volume` times
    // the volume it had before we first changed it.
    virtual void applySourceVolume(float volume) = 0;

    // Queues a clip of 16-bit little-endian mono PCM; the data is copied.
    virtual void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) = 0;
};

} // namespace quorlin::host
