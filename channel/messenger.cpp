/*
 * Carries requests and events to the main thread as tasks, which pass the gate and then look up
 * their handler or stream by channel name when they run. A handler set after invokeMethod() but
 * before its task runs therefore still gets the request. Replies given through send() and the
 * stream handlers' onListen and onCancel are direct calls, not tasks. Tasks reach the state
 * through a weak pointer, and a subscription id decides whether an event still has its listener.
 */
#include "channel/messenger.h"

#include <mutex>
#include <utility>

namespace quorlin::channel {

// What sinks share with the messenger: they may outlive it and run on any thread,
// so they only ever touch this gate, under its lock.
struct Messenger::Gate {
    explicit Gate(MainThreadExecutor e) : executor(std::move(e)) {}
    std::mutex mutex;
    bool open = true;
    const MainThreadExecutor executor;

    void post(std::function<void()> task)
    {
        // Held across the executor call, so once the destructor has closed the gate no such call
        // is running or can begin. The executor must not run the task inline: a task that posts
        // again would lock this mutex twice.
        std::lock_guard lock(mutex);
        if (open)
            executor(std::move(task));
    }
};

// Main-thread state; posted tasks hold it weakly and do nothing once it is gone.
struct Messenger::State {
    struct Stream {
        std::shared_ptr<StreamHandler> handler;
        std::shared_ptr<const EventListener> listener;
        // Zero while nobody listens.
        std::uint64_t activeSubscription = 0;
    };

    std::map<std::string, DeferredMethodHandler> methodHandlers;
    std::map<std::string, Stream> streams;
    // One counter for all channels, starting at 1 so that 0 stays free to mean no subscription.
    std::uint64_t nextSubscription = 1;
};

// One request's answer, shared by the copies of its MethodResult.
struct MethodResult::Pending {
    Pending(std::shared_ptr<Messenger::Gate> g, std::weak_ptr<Messenger::State> s, std::function<void(MethodReply)> r)
        : gate(std::move(g)), state(std::move(s)), onReply(std::move(r))
    {
    }
    // Posted rather than called: the last copy may go away anywhere, on any thread.
    ~Pending()
    {
        // The task captures the members rather than this object, which is gone by the time it
        // runs.
        if (!answered)
            gate->post([state = state, onReply = std::move(onReply)] {
                if (state.lock())
                    onReply(notImplemented());
            });
    }

    std::shared_ptr<Messenger::Gate> gate;
    std::weak_ptr<Messenger::State> state;
    std::function<void(MethodReply)> onReply;
    bool answered = false;
};

void MethodResult::send(MethodReply reply) const
{
    // Held here: the reply may lead the caller to drop this result.
    const auto pending = pending_;
    // Marked before the callback runs, so a send() made from inside it, through whichever copy,
    // returns here. The mark is set even when the state is gone, which also keeps the destructor
    // from posting a second answer.
    if (std::exchange(pending->answered, true))
        return;
    if (pending->state.lock())
        pending->onReply(std::move(reply));
}

class Messenger::Sink final : public EventSink {
public:
    Sink(std::shared_ptr<Gate> gate, std::weak_ptr<State> state, std::string channel, std::uint64_t subscription)
        : gate_(std::move(gate)), state_(std::move(state)), channel_(std::move(channel)), subscription_(subscription)
    {
    }

    void success(const Value& event) override
    {
        // The event is copied because the caller's reference may have ended when the task runs.
        // Whether the subscription is still active is not checked here, since the streams belong
        // to the main thread.
        gate_->post([state = state_, channel = channel_, subscription = subscription_, event] {
            deliver(state, channel, subscription, event);
        });
    }

private:
    static void deliver(const std::weak_ptr<State>& weakState, const std::string& channel, std::uint64_t subscription,
                        const Value& event)
    {
        const auto state = weakState.lock();
        if (!state)
            return;
        const auto it = state->streams.find(channel);
        // Compared at delivery, not at sending: an event sent under id 1 and still queued when a
        // new listen takes id 2 is dropped.
        if (it == state->streams.end() || it->second.activeSubscription != subscription)
            return;
        // Hold the listener: it may cancel its own subscription while it runs.
        const auto listener = it->second.listener;
        if (listener)
            (*listener)(event);
    }

    std::shared_ptr<Gate> gate_;
    std::weak_ptr<State> state_;
    std::string channel_;
    std::uint64_t subscription_;
};

Messenger::Messenger(MainThreadExecutor executor)
    : gate_(std::make_shared<Gate>(std::move(executor))), state_(std::make_shared<State>())
{
}

Messenger::~Messenger()
{
    // Waits for a post() in progress on another thread. The lock is released when this body ends,
    // before the members are destroyed.
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
}

void Messenger::setMethodHandler(const std::string& channel, MethodHandler handler)
{
    setDeferredMethodHandler(channel, [handler = std::move(handler)](const MethodCall& call, MethodResult result) {
        result.send(handler(call));
    });
}

void Messenger::setDeferredMethodHandler(const std::string& channel, DeferredMethodHandler handler)
{
    // An empty handler counts as none: invokeMethod() then answers "not implemented".
    state_->methodHandlers[channel] = std::move(handler);
}

void Messenger::setStreamHandler(const std::string& channel, std::shared_ptr<StreamHandler> handler)
{
    state_->streams[channel].handler = std::move(handler);
}

void Messenger::invokeMethod(const std::string& channel, MethodCall call, std::function<void(MethodReply)> onReply)
{
    gate_->post([gate = gate_, weakState = std::weak_ptr(state_), channel, call = std::move(call),
                 onReply = std::move(onReply)]() mutable {
        const auto state = weakState.lock();
        if (!state)
            return;
        const auto it = state->methodHandlers.find(channel);
        // A copy: the handler may replace itself while it runs.
        const DeferredMethodHandler handler = it == state->methodHandlers.end() ? DeferredMethodHandler{} : it->second;
        // Exists before the handler is called, so a handler that neither sends nor keeps a copy
        // leaves this as the last one, and its end posts the "not implemented" answer.
        const MethodResult result(
            std::make_shared<MethodResult::Pending>(std::move(gate), weakState, std::move(onReply)));
        if (handler)
            handler(call, result);
        else
            result.send(notImplemented());
    });
}

std::uint64_t Messenger::listen(const std::string& channel, const Value& arguments, EventListener listener)
{
    // Creates the entry if the channel has none yet. The reference stays valid if onCancel adds
    // other channels, because std::map does not move its elements.
    auto& stream = state_->streams[channel];
    const auto handler = stream.handler;
    if (stream.activeSubscription != 0) {
        // Cleared before onCancel, so a cancel() with the old id made from inside it finds nothing
        // to stop.
        stream.activeSubscription = 0;
        stream.listener.reset();
        if (handler)
            handler->onCancel(Value{});
    }
    const auto subscription = state_->nextSubscription++;
    stream.activeSubscription = subscription;
    stream.listener = std::make_shared<const EventListener>(std::move(listener));
    if (handler)
        handler->onListen(arguments, std::make_unique<Sink>(gate_, state_, channel, subscription));
    return subscription;
}

void Messenger::cancel(const std::string& channel, std::uint64_t subscription)
{
    const auto it = state_->streams.find(channel);
    // An outdated id ends here, so an EventSubscription that was replaced cannot stop its
    // successor when it is destroyed.
    if (it == state_->streams.end() || subscription == 0 || it->second.activeSubscription != subscription)
        return;
    it->second.activeSubscription = 0;
    it->second.listener.reset();
    if (const auto handler = it->second.handler)
        handler->onCancel(Value{});
}

void Messenger::post(std::function<void()> task)
{
    gate_->post(std::move(task));
}

} // namespace quorlin::channel
