#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace quorlin {

// The typical delay of the newest dubs: the median of the last ten measured.
class DelayMeter {
public:
    static constexpr std::size_t window = 10;

    void add(std::chrono::milliseconds delay);
    void clear() { delays_.clear(); }
    // None before the first measurement; with an even count, the mean of the middle two.
    std::optional<std::chrono::milliseconds> median() const;

private:
    std::deque<std::chrono::milliseconds> delays_;
};

} // namespace quorlin
