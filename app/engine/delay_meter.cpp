/*
 * Keeps the newest delays in order of arrival and sorts a copy of them for the median.
 */
#include "app/engine/delay_meter.h"

#include <algorithm>
#include <vector>

namespace quorlin {

void DelayMeter::add(std::chrono::milliseconds delay)
{
    delays_.push_back(delay);
    if (delays_.size() > window)
        delays_.pop_front();
}

std::optional<std::chrono::milliseconds> DelayMeter::median() const
{
    if (delays_.empty())
        return std::nullopt;
    std::vector<std::chrono::milliseconds> sorted(delays_.begin(), delays_.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1)
        return sorted[middle];
    // Delays of 100, 200, 300 and 500 ms give middle 2 and (200 + 300) / 2 = 250 ms.
    return (sorted[middle - 1] + sorted[middle]) / 2;
}

} // namespace quorlin
