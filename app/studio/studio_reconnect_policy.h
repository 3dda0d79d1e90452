#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include <QString>

namespace quorlin {

// When a studio session that the server ended unexpectedly connects again.
//
// Only an end that a new connection may fix is worth a try: a connection cut without a
// closing frame, or a close saying the server failed or is going away (1001, 1011 to
// 1014), unless its reason says that the key or the request is wrong. The pauses grow
// 1, 2, 4 s, and no more than three reconnections fall within any minute.
class StudioReconnectPolicy {
public:
    static constexpr int triesPerMinute = 3;

    // Whether a close is worth a new connection. `closeCode` is none when the connection
    // ended without a closing frame.
    static bool worthRetrying(std::optional<int> closeCode, const QString& reason);

    // The pause before a reconnection decided at `now`, which is then counted as made
    // once the pause is over; none when the minute's tries are used up.
    std::optional<std::chrono::milliseconds> nextPause(std::chrono::milliseconds now);

private:
    std::deque<std::chrono::milliseconds> tries_; // when each reconnection is made
};

} // namespace quorlin
