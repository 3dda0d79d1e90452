#pragma once

#include <chrono>

namespace quorlin {

// How fast the next dub plays, from how long the dubs already handed to the host still
// play. Once more than 3 s wait, clips play 1.25× as fast until less than 1 s waits; in
// between the pace holds, so it does not flip back and forth around one threshold.
class CatchUp {
public:
    static constexpr std::chrono::milliseconds startAbove{3000};
    static constexpr std::chrono::milliseconds stopBelow{1000};
    static constexpr double fastestTempo = 1.25;

    // The tempo for a clip handed over while `waiting` is still to play: 1 when it plays
    // as synthesised.
    double tempoFor(std::chrono::milliseconds waiting);
    bool catchingUp() const { return catchingUp_; }
    void reset() { catchingUp_ = false; }

private:
    bool catchingUp_ = false;
};

} // namespace quorlin
