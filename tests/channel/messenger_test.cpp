#include <thread>

#include <gmock/gmock.h>

#include "channel/event_channel.h"
#include "channel/messenger.h"
#include "tests/support/task_queue.h"

namespace quorlin::channel {
namespace {

using quorlin::test::TaskQueue;
using testing::ElementsAre;

// Records listen / cancel and keeps the latest sink, as the host does.
class RecordingStream : public StreamHandler {
public:
    void onListen(const Value&, std::unique_ptr<EventSink> newSink) override
    {
        log.push_back("listen");
        sink = std::move(newSink);
    }
    void onCancel(const Value&) override
    {
        log.push_back("cancel");
        sink.reset();
    }
    std::vector<std::string> log;
    std::unique_ptr<EventSink> sink;
};

std::vector<int> numbers(const std::vector<Value>& events)
{
    std::vector<int> result;
    for (const auto& e : events)
        result.push_back(*e.as<std::int32_t>());
    return result;
}

TEST(MessengerTest, EveryRequestGetsItsReplyLaterAndAnUnknownChannelIsNotImplemented)
{
    TaskQueue queue;
    Messenger messenger(queue.executor());
    messenger.setMethodHandler("p", [](const MethodCall& call) -> MethodReply {
        if (call.method == "ok")
            return success(call.arguments);
        if (call.method == "fail")
            return error("CODE", "message");
        return notImplemented();
    });

    std::vector<MethodReply> replies;
    const auto collect = [&](MethodReply r) { replies.push_back(std::move(r)); };
    messenger.invokeMethod("p", {"ok", Value("x")}, collect);
    messenger.invokeMethod("p", {"fail", {}}, collect);
    messenger.invokeMethod("p", {"other", {}}, collect);
    messenger.invokeMethod("no-such-channel", {"ok", {}}, collect);
    EXPECT_TRUE(replies.empty()) << "replies arrive on a later turn of the main loop";

    queue.runAll();
    EXPECT_THAT(replies, ElementsAre(MethodReply(SuccessReply{Value("x")}), MethodReply(ErrorReply{"CODE", "message"}),
                                     MethodReply(NotImplementedReply{}), MethodReply(NotImplementedReply{})));
}

TEST(MessengerTest, ArgumentsAreCopiedAcrossTheChannel)
{
    TaskQueue queue;
    Messenger messenger(queue.executor());
    const std::uint8_t* seen = nullptr;
    messenger.setMethodHandler("p", [&](const MethodCall& call) {
        seen = call.arguments.as<ValueMap>()->at("data").as<Bytes>()->data();
        return success();
    });
    ValueMap arguments{{"data", Bytes{1, 2, 3}}};
    const auto* original = arguments.at("data").as<Bytes>()->data();
    messenger.invokeMethod("p", {"m", arguments}, [](MethodReply) {});
    queue.runAll();
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, original);
}

TEST(MessengerTest, ADeferredReplyIsDeliveredOnceWhenTheHandlerSendsIt)
{
    TaskQueue queue;
    Messenger messenger(queue.executor());
    std::vector<MethodResult> held;
    messenger.setDeferredMethodHandler("p", [&](const MethodCall& call, MethodResult result) {
        if (call.method == "now")
            result.send(success("now"));
        else if (call.method == "later")
            held.push_back(result);
        // Any other request is dropped unanswered.
    });

    std::vector<MethodReply> replies;
    const auto collect = [&](MethodReply r) { replies.push_back(std::move(r)); };
    messenger.invokeMethod("p", {"later"}, collect);
    messenger.invokeMethod("p", {"now"}, collect);
    messenger.invokeMethod("p", {"forgotten"}, collect);
    queue.runAll();
    EXPECT_THAT(replies, ElementsAre(MethodReply(SuccessReply{Value("now")}), MethodReply(NotImplementedReply{})))
        << "a request whose result is dropped unanswered is answered \"not implemented\"";

    ASSERT_EQ(held.size(), 1u);
    const MethodResult copy = held.front();
    copy.send(success("later"));
    held.front().send(error("LATE", "a second answer"));
    held.clear();
    queue.runAll();
    EXPECT_THAT(replies, ElementsAre(MethodReply(SuccessReply{Value("now")}), MethodReply(NotImplementedReply{}),
                                     MethodReply(SuccessReply{Value("later")})))
        << "the first answer counts; copies share it";
}

TEST(MessengerTest, ADeferredReplyAfterTheMessengerHasGoneIsDropped)
{
    TaskQueue queue;
    std::vector<MethodResult> held;
    int replies = 0;
    {
        Messenger messenger(queue.executor());
        messenger.setDeferredMethodHandler("p",
                                           [&](const MethodCall&, MethodResult result) { held.push_back(result); });
        messenger.invokeMethod("p", {"m"}, [&](MethodReply) { ++replies; });
        messenger.invokeMethod("p", {"m"}, [&](MethodReply) { ++replies; });
        queue.runAll();
    }
    held.front().send(success());
    held.clear(); // the other one, unanswered
    queue.runAll();
    EXPECT_EQ(replies, 0);
}

TEST(MessengerTest, EventsFromAnotherThreadArriveInOrderAndOnlyWhileListening)
{
    TaskQueue queue;
    Messenger messenger(queue.executor());
    auto stream = std::make_shared<RecordingStream>();
    messenger.setStreamHandler("a", stream);

    std::vector<Value> events;
    EventSubscription subscription(messenger, "a", [&](const Value& v) { events.push_back(v); });
    ASSERT_TRUE(stream->sink);

    std::thread producer([sink = stream->sink.get()] {
        for (std::int32_t i = 0; i < 5000; ++i)
            sink->success(Value(i));
    });
    producer.join();
    EXPECT_TRUE(events.empty()) << "events reach the listener on the main thread only";
    queue.runAll();
    ASSERT_EQ(events.size(), 5000u);
    const auto received = numbers(events);
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));

    // An event already on its way when the listener cancels is dropped.
    events.clear();
    stream->sink->success(Value(1));
    auto* staleSink = stream->sink.release(); // keep the sink alive past cancel to send through it
    subscription.cancel();
    staleSink->success(Value(2));
    queue.runAll();
    EXPECT_TRUE(events.empty());
    EXPECT_THAT(stream->log, ElementsAre("listen", "cancel"));
    delete staleSink;
}

TEST(MessengerTest, ASecondListenCancelsTheFirst)
{
    TaskQueue queue;
    Messenger messenger(queue.executor());
    auto stream = std::make_shared<RecordingStream>();
    messenger.setStreamHandler("a", stream);

    std::vector<Value> first, second;
    const auto firstId = messenger.listen("a", {}, [&](const Value& v) { first.push_back(v); });
    stream->sink->success(Value(1));
    messenger.listen("a", {}, [&](const Value& v) { second.push_back(v); });
    stream->sink->success(Value(2));
    queue.runAll();

    EXPECT_THAT(stream->log, ElementsAre("listen", "cancel", "listen"));
    EXPECT_TRUE(first.empty()) << "the first listener was replaced before its event was delivered";
    EXPECT_THAT(numbers(second), ElementsAre(2));

    messenger.cancel("a", firstId); // the earlier subscription is gone already: nothing happens
    EXPECT_THAT(stream->log, ElementsAre("listen", "cancel", "listen"));
}

TEST(MessengerTest, ASinkThatOutlivesTheMessengerSendsNothing)
{
    TaskQueue queue;
    auto stream = std::make_shared<RecordingStream>();
    std::vector<Value> events;
    {
        Messenger messenger(queue.executor());
        messenger.setStreamHandler("a", stream);
        messenger.listen("a", {}, [&](const Value& v) { events.push_back(v); });
        stream->sink->success(Value(1));
    }
    stream->sink->success(Value(2));
    EXPECT_EQ(queue.runAll(), 1) << "only the event sent before the messenger ended was posted";
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace quorlin::channel
