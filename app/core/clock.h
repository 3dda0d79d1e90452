#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>

namespace quorlin {

// A timer made by a Clock. The callback runs on the thread that owns the clock.
class Timer {
public:
    virtual ~Timer() = default;
    // Starts, or restarts from now when already running.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time and timers for the logic, so that tests can run time-based rules in virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary starting point.
    virtual std::chrono::milliseconds now() const = 0;
    // The local wall-clock date and time.
    virtual QDateTime currentDateTime() const = 0;
    virtual std::unique_ptr<Timer> createTimer(bool singleShot, std::function<void()> onTimeout) = 0;
};

// The real clock: a monotonic clock and Qt's precise timers.
class SystemClock final : public Clock {
public:
    std::chrono::milliseconds now() const override;
    QDateTime currentDateTime() const override;
    std::unique_ptr<Timer> createTimer(bool singleShot, std::function<void()> onTimeout) override;
};

} // namespace quorlin
