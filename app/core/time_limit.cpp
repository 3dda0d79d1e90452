#include "app/core/time_limit.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace quorlin {

namespace {

// Whichever comes first, the answer or the end of the time, resumes the waiter.
struct Race {
    std::coroutine_handle<> waiter;
    std::optional<channel::Value> value;
    std::exception_ptr failure;
    bool decided = false;
    std::unique_ptr<Timer> timer;

    void decide()
    {
        if (std::exchange(decided, true))
            return;
        timer->stop();
        if (waiter)
            std::exchange(waiter, nullptr).resume();
    }
};

class RaceAwaiter {
public:
    explicit RaceAwaiter(std::shared_ptr<Race> race) : race_(std::move(race)) {}
    bool await_ready() const noexcept { return race_->decided; }
    void await_suspend(std::coroutine_handle<> waiter) { race_->waiter = waiter; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Race> race_;
};

// By value: runs on after the waiter has given up.
QCoro::Task<> awaitAnswer(QCoro::Task<channel::Value> request, std::shared_ptr<Race> race)
{
    try {
        channel::Value value = co_await std::move(request);
        if (!race->decided)
            race->value = std::move(value);
    } catch (...) {
        if (!race->decided)
            race->failure = std::current_exception();
    }
    race->decide();
}

} // namespace

QCoro::Task<std::optional<channel::Value>> withinTimeLimit(QCoro::Task<channel::Value> request, Clock* clock,
                                                           std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    race->timer = clock->createTimer(true, [weak = std::weak_ptr<Race>(race)] {
        // Held while the waiter runs on from here: it may drop the last other reference.
        if (const auto held = weak.lock())
            held->decide();
    });
    race->timer->start(limit);
    awaitAnswer(std::move(request), race);
    RaceAwaiter decided(race);
    co_await decided;
    if (race->failure)
        std::rethrow_exception(race->failure);
    co_return std::move(race->value);
}

} // namespace quorlin
