#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "channel/messenger.h"

namespace quorlin::host {

// The host's end of "quorlin/audio": the sink of the latest listen, under one lock,
// so that a sink is never replaced or destroyed while an event goes out through it.
class AudioEventSink {
public:
    // Main thread: the sink handed over by a listen; replaces (destroys) the earlier one.
    void setSink(std::unique_ptr<channel::EventSink> sink);
    // Main thread: destroys the sink; events are dropped from now on.
    void clear();
    bool hasSink();

    // Any thread (the capture thread): emits a copy of the chunk when a sink is
    // stored and the chunk is not empty.
    void send(const std::uint8_t* data, std::size_t size);

private:
    std::mutex sinkLock_;
    std::unique_ptr<channel::EventSink> audioSink_;
};

} // namespace quorlin::host
