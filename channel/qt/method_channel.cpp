#include "channel/qt/method_channel.h"

#include <coroutine>

namespace quorlin::channel {

namespace {

// Sends the request when the coroutine suspends and resumes it with the reply.
class ReplyAwaiter {
public:
    ReplyAwaiter(Messenger* m, std::string channelName, MethodCall request)
        : messenger(m), channel(std::move(channelName)), call(std::move(request))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        messenger->invokeMethod(channel, std::move(call), [this, handle](MethodReply r) {
            reply = std::move(r);
            handle.resume();
        });
    }
    MethodReply await_resume() { return std::move(reply); }

private:
    Messenger* messenger;
    std::string channel;
    MethodCall call;
    MethodReply reply{};
};

} // namespace

QCoro::Task<Value> MethodChannel::invoke(std::string method, Value arguments) const
{
    // Copies: this object need not outlive the request.
    Messenger* messenger = messenger_;
    const std::string channel = name_;
    // A named awaiter: g++ 12 mishandles braced temporaries as co_await operands.
    ReplyAwaiter awaiter(messenger, channel, MethodCall(method, std::move(arguments)));
    MethodReply reply = co_await awaiter;
    if (auto* ok = std::get_if<SuccessReply>(&reply))
        co_return std::move(ok->value);
    if (auto* failure = std::get_if<ErrorReply>(&reply))
        throw PlatformException(failure->code, failure->message);
    throw NotImplementedException(method, channel);
}

} // namespace quorlin::channel
