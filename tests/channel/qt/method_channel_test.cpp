#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <gmock/gmock.h>

#include "channel/event_channel.h"
#include "channel/qt/main_thread_executor.h"
#include "channel/qt/method_channel.h"
#include "tests/support/run_task.h"

namespace quorlin::channel {
namespace {

using quorlin::test::processEventsUntil;
using quorlin::test::runTask;

class MethodChannelTest : public testing::Test {
protected:
    Messenger messenger{qtMainThreadExecutor(QCoreApplication::instance())};
    MethodChannel platform{messenger, "quorlin/platform"};
};

TEST_F(MethodChannelTest, RepliesBecomeValuesOrExceptionsWithTheirDescriptions)
{
    messenger.setMethodHandler("quorlin/platform", [](const MethodCall& call) -> MethodReply {
        if (call.method == "getAppDataDirectory")
            return success("/home/user/.config/Quorlin");
        if (call.method == "writeSecret")
            return error("SECRET_STORE", "Windows Credential Manager could not store the API key.");
        return notImplemented();
    });

    EXPECT_EQ(runTask(platform.invoke("getAppDataDirectory")), Value("/home/user/.config/Quorlin"));

    try {
        runTask(platform.invoke("writeSecret"));
        FAIL() << "an error reply must throw";
    } catch (const PlatformException& e) {
        EXPECT_STREQ(e.what(), "PlatformException(SECRET_STORE, Windows Credential Manager could not "
                               "store the API key., null, null)");
        EXPECT_EQ(e.code(), "SECRET_STORE");
    }

    EXPECT_THROW(runTask(platform.invoke("GetAppDataDirectory")), NotImplementedException);
}

TEST_F(MethodChannelTest, AudioEventsSentFromACaptureThreadReachTheMainThreadInOrder)
{
    struct Stream : StreamHandler {
        void onListen(const Value&, std::unique_ptr<EventSink> s) override { sink = std::move(s); }
        void onCancel(const Value&) override { sink.reset(); }
        std::unique_ptr<EventSink> sink;
    };
    auto stream = std::make_shared<Stream>();
    messenger.setStreamHandler("quorlin/audio", stream);

    std::vector<std::int32_t> received;
    bool allOnMainThread = true;
    EventSubscription subscription(messenger, "quorlin/audio", [&](const Value& v) {
        allOnMainThread = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        received.push_back(*v.as<std::int32_t>());
    });

    constexpr int count = 2000;
    std::thread capture([sink = stream->sink.get()] {
        for (std::int32_t i = 0; i < count; ++i)
            sink->success(Value(i));
    });
    capture.join();
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == count; }));
    EXPECT_TRUE(allOnMainThread);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[i], i);

    subscription.cancel();
    EXPECT_FALSE(stream->sink);
}

} // namespace
} // namespace quorlin::channel
