#pragma once

#include "host/audio/linux/pulse_connection.h"
#include "host/audio/playback_queue.h"

namespace quorlin::host::audio::pulse {

// Plays each clip on a stream of its own to the default sink and returns once the
// stream has drained, so clips never overlap. A cut-off disconnects the stream at once.
class PulsePlayer final : public ClipPlayer {
public:
    explicit PulsePlayer(PulseConnection& connection) : connection_(connection) {}
    void play(const std::vector<std::uint8_t>& clip) override;
    void cutOff() override;

private:
    PulseConnection& connection_;
    bool cutOff_ = false; // under the connection's lock, which every wait in play() checks it under
};

} // namespace quorlin::host::audio::pulse
