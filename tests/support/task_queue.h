#pragma once

// A main-thread task queue run by hand, for channel tests without an event loop.
// Tasks may be posted from any thread.

#include <deque>
#include <functional>
#include <mutex>

#include "channel/messenger.h"

namespace quorlin::test {

class TaskQueue {
public:
    channel::MainThreadExecutor executor()
    {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }

    // Runs tasks until none is left, those posted meanwhile included; returns how many ran.
    int runAll()
    {
        int count = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return count;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++count;
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace quorlin::test
