#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorlin::host::audio {

// How long digital silence may wait before it is handed over: three 50 ms packets.
inline constexpr std::chrono::milliseconds silenceHoldLimit{150};
// Once silence has lasted this long, whatever listens for the end of speech has heard it,
// and silence may wait longSilenceHoldLimit.
inline constexpr std::chrono::milliseconds longSilence{2000};
inline constexpr std::chrono::milliseconds longSilenceHoldLimit{1000};

// Hands converted chunks over, but gathers chunks of digital silence (every sample zero,
// which is what the mix holds while nothing plays) into one chunk of up to
// silenceHoldLimit, or longSilenceHoldLimit once the silence has lasted longSilence. A
// session listening to nothing then wakes the receiving thread about once a second
// instead of once per packet, and right after sound, silence still follows within 150 ms.
// A chunk with any sound first hands over what is held, so sound keeps its order and is
// never delayed.
class SilenceHold {
public:
    using Send = std::function<void(const std::uint8_t* data, std::size_t size)>;
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit SilenceHold(Send send) : send_(std::move(send)) {}

    // Hands `chunk` (16-bit samples) over, or holds it when it is digital silence.
    void pass(const std::vector<std::uint8_t>& chunk, TimePoint now);

    // Hands over what is held once it has waited its limit, for a stream that stops
    // delivering packets.
    void expire(TimePoint now);

    // Hands over what is held.
    void release();

private:
    bool silenceIsLong() const;

    Send send_;
    std::vector<std::uint8_t> held_;
    TimePoint heldSince_{};
    std::size_t silentBytes_ = 0; // since the last sound
};

} // namespace quorlin::host::audio
