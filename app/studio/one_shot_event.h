#pragma once

#include <coroutine>
#include <utility>
#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace quorlin {

// An event that happens once and that coroutines can wait for. Waiting coroutines
// resume from the event loop, never from inside set(), so whoever sets the event
// finishes its own work before the waiters run. When the context object is gone
// by then, the waiters are not resumed.
class OneShotEvent {
public:
    explicit OneShotEvent(QObject* context) : context_(context) {}
    OneShotEvent(const OneShotEvent&) = delete;
    OneShotEvent& operator=(const OneShotEvent&) = delete;

    bool isSet() const { return set_; }

    void set()
    {
        if (set_)
            return;
        set_ = true;
        for (auto handle : std::exchange(waiters_, {})) {
            if (context_)
                QMetaObject::invokeMethod(
                    context_, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    struct Awaiter {
        OneShotEvent* event;
        bool await_ready() const noexcept { return event->set_; }
        void await_suspend(std::coroutine_handle<> handle) { event->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    QPointer<QObject> context_;
    bool set_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace quorlin
