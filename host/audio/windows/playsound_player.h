#pragma once

#include <atomic>

#include "host/audio/playback_queue.h"

namespace quorlin::host::audio::windows {

// Plays each clip (a WAV file in memory) with PlaySound on the default output,
// synchronously, so the playback worker returns when the clip has finished. A clip that
// cannot be played is skipped.
class PlaySoundPlayer final : public ClipPlayer {
public:
    void play(const std::vector<std::uint8_t>& clip) override;
    // Stops the clip that is playing (PlaySound with no sound stops every sound of this
    // process) and keeps later clips silent.
    void cutOff() override;

private:
    std::atomic<bool> cutOff_{false};
};

} // namespace quorlin::host::audio::windows
