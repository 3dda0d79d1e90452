#pragma once

#include "host/audio/linux/pulse_connection.h"
#include "host/audio/playback_queue.h"

namespace quorlin::host::audio::pulse {

// Plays each clip on a stream of its own to the default sink and returns once the
// stream has drained, so clips never overlap.
class PulsePlayer final : public ClipPlayer {
public:
    explicit PulsePlayer(PulseConnection& connection) : connection_(connection) {}
    void play(const std::vector<std::uint8_t>& clip) override;

private:
    PulseConnection& connection_;
};

} // namespace quorlin::host::audio::pulse
