#pragma once

// The meeting point of the application logic and the host: named method channels
// (request / reply) and named event channels (listen / events / cancel).
//
// Threads: every method call, listen and cancel happens on the main thread. An
// EventSink may be used from any thread; its events are handed to the main thread
// through the executor and reach the listener there in the order they were sent.
// An event still on its way when the listener is cancelled or replaced is dropped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "channel/method.h"
#include "channel/value.h"

namespace quorlin::channel {

// Runs a task on the main thread, later, in the order tasks were handed over.
// Must be callable from any thread.
using MainThreadExecutor = std::function<void(std::function<void()>)>;

class MethodResult;

// Answers before it returns.
using MethodHandler = std::function<MethodReply(const MethodCall&)>;
// Answers through the result, before it returns or later.
using DeferredMethodHandler = std::function<void(const MethodCall&, MethodResult)>;
using EventListener = std::function<void(const Value&)>;

// The answer to one request, given now or later on the main thread. Copies share the
// one answer: the first send() replies, later ones do nothing, so a request is answered
// exactly once. When the last copy goes away unanswered, the request is answered "not
// implemented", so a caller never waits for good. Sending after the messenger has been
// destroyed does nothing.
class MethodResult {
public:
    void send(MethodReply reply) const;

private:
    friend class Messenger;
    struct Pending;
    explicit MethodResult(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}

    std::shared_ptr<Pending> pending_;
};

// The host's end of one event stream; thread-safe. Sending after the listener has
// gone, or after the messenger has been destroyed, does nothing.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const Value& event) = 0;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // Called on the main thread when the logic starts listening; the handler owns the sink.
    virtual void onListen(const Value& arguments, std::unique_ptr<EventSink> sink) = 0;
    // Called on the main thread when the logic stops listening or listens again.
    virtual void onCancel(const Value& arguments) = 0;
};

class Messenger {
public:
    explicit Messenger(MainThreadExecutor executor);
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Host side.
    void setMethodHandler(const std::string& channel, MethodHandler handler);
    void setDeferredMethodHandler(const std::string& channel, DeferredMethodHandler handler);
    void setStreamHandler(const std::string& channel, std::shared_ptr<StreamHandler> handler);

    // Logic side. The request is handled on the main thread after the caller has
    // returned; onReply receives a copy of the reply, on the main thread, once the
    // handler answers. A channel without a handler answers "not implemented".
    void invokeMethod(const std::string& channel, MethodCall call, std::function<void(MethodReply)> onReply);

    // Starts listening on an event channel; a listen while already listening cancels
    // the earlier one first. Returns the subscription's id for cancel().
    std::uint64_t listen(const std::string& channel, const Value& arguments, EventListener listener);
    // Stops the given subscription; does nothing when it is no longer the active one.
    void cancel(const std::string& channel, std::uint64_t subscription);

    // Runs a task on the main thread later (the executor given at construction).
    void post(std::function<void()> task);

private:
    friend class MethodResult;
    struct Gate;
    struct State;
    class Sink;

    std::shared_ptr<Gate> gate_;
    std::shared_ptr<State> state_;
};

} // namespace quorlin::channel
