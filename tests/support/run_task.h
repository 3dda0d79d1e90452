#pragma once

// Runs a coroutine to its end inside a local event loop, with a time limit, so a
// test that would hang fails instead.

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace quorlin::test {

namespace detail {

template <typename T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

// Starts a coroutine and returns its outcome, filled in once it ends, for tests that
// turn the event loop or a virtual clock themselves.
template <typename T>
std::shared_ptr<detail::Outcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    collect(std::move(task), outcome);
    return outcome;
}

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto outcome = startTask(std::move(task));
    if (!outcome->done) {
        QTimer::singleShot(limit, &outcome->loop, &QEventLoop::quit);
        outcome->loop.exec();
    }
    if (!outcome->done)
        throw std::runtime_error("the coroutine did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Processes events until `condition` holds or the limit passes; true when it holds.
template <typename Condition>
bool processEventsUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!condition())
            QThread::msleep(1);
    }
    return true;
}

} // namespace quorlin::test
