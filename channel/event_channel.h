/*
 * Ties one listen to the lifetime of an object that can be moved but not copied. The constructor
 * listens at once and keeps the id that cancel() hands back to the messenger. A null messenger
 * pointer marks the inactive state; the messenger must outlive a subscription that is still
 * active.
 */
#pragma once

#include <string>
#include <utility>

#include "channel/messenger.h"

namespace quorlin::channel {

// One listen on an event channel; cancelled when cancel() is called or the object is
// destroyed. Main thread only.
class EventSubscription {
public:
    EventSubscription() = default;
    EventSubscription(Messenger& messenger, std::string channel, EventListener listener, const Value& arguments = {})
        : messenger_(&messenger), channel_(std::move(channel)),
          id_(messenger.listen(channel_, arguments, std::move(listener)))
    {
    }
    ~EventSubscription() { cancel(); }

    EventSubscription(EventSubscription&& other) noexcept { *this = std::move(other); }
    EventSubscription& operator=(EventSubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            messenger_ = std::exchange(other.messenger_, nullptr);
            channel_ = std::move(other.channel_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    // Stays true when a later listen on the same channel has replaced this one.
    bool isActive() const { return messenger_ != nullptr; }

    void cancel()
    {
        // The pointer is cleared before the call, so a repeated or nested cancel() does nothing.
        if (auto* messenger = std::exchange(messenger_, nullptr))
            messenger->cancel(channel_, std::exchange(id_, 0));
    }

private:
    Messenger* messenger_ = nullptr;
    // Must stay declared before id_, whose initialiser passes it to listen().
    std::string channel_;
    std::uint64_t id_ = 0;
};

} // namespace quorlin::channel
