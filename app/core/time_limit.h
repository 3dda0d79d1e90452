#pragma once

#include <chrono>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/core/clock.h"
#include "channel/value.h"

namespace quorlin {

// Waits for a host request at most `limit` on `clock`: its value, or none when the time
// ran out first. A failure that comes in time reaches the caller. A request that
// outlives its limit runs on by itself and its late answer is dropped.
QCoro::Task<std::optional<channel::Value>> withinTimeLimit(QCoro::Task<channel::Value> request, Clock* clock,
                                                           std::chrono::milliseconds limit);

} // namespace quorlin
