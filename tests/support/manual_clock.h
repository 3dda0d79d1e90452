/*
 * Simulates time for code that takes a Clock, running timer callbacks synchronously inside
 * advance(), on the caller's thread. The clock and its timers share one State: a timer registers
 * there when constructed, start() gives it a due time and a start number, and its destructor
 * removes it. advance() repeatedly picks the earliest active timer, sets the time to its due time
 * and fires it.
 */
#pragma once

// A clock for tests: time stands still until advance() moves it, and timers fire in
// the order of their due times, exactly at their due times.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "app/core/clock.h"

namespace quorlin::test {

class ManualClock final : public Clock {
public:
    std::chrono::milliseconds now() const override { return state_->now; }

    QDateTime currentDateTime() const override { return wallClockStart_.addMSecs(state_->now.count()); }

    void setWallClockStart(const QDateTime& start) { wallClockStart_ = start; }

    std::unique_ptr<Timer> createTimer(bool singleShot, std::function<void()> onTimeout) override
    {
        return std::make_unique<ManualTimer>(state_, singleShot, std::move(onTimeout));
    }

    // Moves time forward by `step`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds step)
    {
        const auto target = state_->now + step;
        // The search starts afresh after each firing because a callback may create, destroy, start
        // or stop timers, which changes the list.
        for (;;) {
            ManualTimer* next = nullptr;
            for (auto* timer : state_->timers) {
                if (timer->active && timer->due <= target
                    && (!next || timer->due < next->due || (timer->due == next->due && timer->order < next->order)))
                    next = timer;
            }
            if (!next)
                break;
            // Set before the callback, so that a timer started in it counts from this due time: a
            // single-shot timer of 10 ms that restarts itself fires at 10 and 20 during
            // advance(25ms) from 0.
            state_->now = next->due;
            next->fire();
        }
        state_->now = target;
    }

    int activeTimerCount() const
    {
        return static_cast<int>(
            std::count_if(state_->timers.begin(), state_->timers.end(), [](auto* t) { return t->active; }));
    }

private:
    struct ManualTimer;
    // Shared with the timers, which may outlive the clock (they then never fire).
    struct State {
        std::chrono::milliseconds now{0};
        std::vector<ManualTimer*> timers;
        // Breaks ties between equal due times: the timer started or re-armed first fires first.
        long long nextOrder = 0;
    };

    struct ManualTimer final : Timer {
        ManualTimer(std::shared_ptr<State> s, bool single, std::function<void()> callback)
            : state(std::move(s)), singleShot(single), onTimeout(std::move(callback))
        {
            state->timers.push_back(this);
        }
        ~ManualTimer() override { std::erase(state->timers, this); }

        void start(std::chrono::milliseconds i) override
        {
            interval = i;
            due = state->now + i;
            order = state->nextOrder++;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        void fire()
        {
            // The timer's state is settled before the callback runs, so the callback can stop or
            // restart it.
            if (singleShot) {
                active = false;
            } else {
                // At least 1 ms, or a repeating timer with interval 0 would keep advance() looping
                // forever.
                due += std::max(interval, std::chrono::milliseconds(1));
                order = state->nextOrder++;
            }
            onTimeout();
        }

        std::shared_ptr<State> state;
        bool singleShot;
        std::function<void()> onTimeout;
        std::chrono::milliseconds interval{0};
        std::chrono::milliseconds due{0};
        long long order = 0;
        bool active = false;
    };

    QDateTime wallClockStart_ = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace quorlin::test
