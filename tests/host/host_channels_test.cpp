/*
 * Drives the host's channel registration through a messenger whose main-thread work is queued and
 * runs by hand. A chunk handed to the sink is delivered to the listener only when the queue runs,
 * so tests send, run the queue and then compare what arrived. The services and the audio write
 * into one shared log, which shows whether capture was stopped and in which order relative to the
 * sink. Listening, cancelling and listening again change which sink is stored, and the tests pin
 * those transitions.
 */
#include <gmock/gmock.h>

#include "channel/contract.h"
#include "channel/event_channel.h"
#include "host/host_channels.h"
#include "tests/host/host_fakes.h"
#include "tests/support/task_queue.h"

namespace quorlin::host {
namespace {

using channel::Value;
using testing::ElementsAre;

// Wraps the recording audio so the test sees whether a sink is still stored when
// capture is stopped.
class SinkCheckingAudio final : public AudioControl {
public:
    SinkCheckingAudio(test::Log& log, AudioEventSink& sink) : log_(log), sink_(sink) {}
    void startCapture() override { log_.push_back("startCapture"); }
    void stopCapture() override
    {
        // The sink is queried at the moment of the call, so the log entry itself proves the order:
        // "yes" can only appear if capture is stopped while the sink is still stored.
        log_.push_back(std::string("stopCapture with sink: ") + (sink_.hasSink() ? "yes" : "no"));
    }
    void applySourceVolume(float) override {}
    void playPcm(const std::vector<std::uint8_t>&, std::int32_t, float) override {}
    void openPcmStream(float) override {}
    void appendPcmStream(const std::vector<std::uint8_t>&) override {}
    void finishPcmStream() override {}

private:
    test::Log& log_;
    AudioEventSink& sink_;
};

class HostChannelsTest : public testing::Test {
protected:
    void SetUp() override { channels.registerChannels(messenger); }

    void sendChunk(std::vector<std::uint8_t> chunk) { sink.send(chunk.data(), chunk.size()); }

    // Declaration order matters from here on: the messenger is built from the queue's executor,
    // the services and audio from the log, and the channels from nearly all of them. Destruction
    // runs in reverse, so nothing outlives what it refers to.
    quorlin::test::TaskQueue queue;
    channel::Messenger messenger{queue.executor()};
    test::Log log;
    test::FakeServices services{log};
    HostVolumes volumes;
    AudioEventSink sink;
    SinkCheckingAudio audio{log, sink};
    HostChannels channels{services, audio, volumes, sink};
    std::vector<channel::Bytes> received;
    channel::EventListener collect = [this](const Value& v) { received.push_back(*v.as<channel::Bytes>()); };
};

TEST_F(HostChannelsTest, ChunksFlowOnlyWhileListeningAndCancelStopsCaptureBeforeDroppingTheSink)
{
    sendChunk({1, 2}); // before any listen: dropped
    channel::EventSubscription subscription(messenger, channel::audioChannelName, collect);
    EXPECT_TRUE(log.empty()) << "listening alone never starts capture";

    sendChunk({3, 4});
    sendChunk({}); // empty chunks are never sent
    sendChunk({5, 6});
    queue.runAll();
    EXPECT_THAT(received, ElementsAre(channel::Bytes{3, 4}, channel::Bytes{5, 6}));

    subscription.cancel();
    // The exact match also proves that capture was stopped once only.
    EXPECT_THAT(log, ElementsAre("stopCapture with sink: yes"));
    EXPECT_FALSE(sink.hasSink());

    sendChunk({7, 8}); // capture restarted without a listen: no sink, no events
    queue.runAll();
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(HostChannelsTest, ASecondListenStopsCaptureBeforeTheNewSinkIsStored)
{
    const auto first = messenger.listen(channel::audioChannelName, {}, collect);
    std::vector<channel::Bytes> second;
    messenger.listen(channel::audioChannelName, {}, [&](const Value& v) { second.push_back(*v.as<channel::Bytes>()); });
    // The first listen logs nothing, so this one entry belongs to the second, and "yes" means the
    // first listener's sink was still in place.
    EXPECT_THAT(log, ElementsAre("stopCapture with sink: yes"));
    sendChunk({9, 9});
    queue.runAll();
    EXPECT_TRUE(received.empty());
    EXPECT_THAT(second, ElementsAre(channel::Bytes{9, 9}));
    // The id from the first listen no longer names the current listener; honouring it would clear
    // the sink that the second one uses.
    messenger.cancel(channel::audioChannelName, first); // stale: changes nothing
    EXPECT_TRUE(sink.hasSink());
}

TEST_F(HostChannelsTest, PlatformRequestsAreAnsweredThroughTheMessenger)
{
    std::vector<channel::MethodReply> replies;
    messenger.invokeMethod(channel::platformChannelName, {"startAudioCapture"},
                           [&](channel::MethodReply r) { replies.push_back(r); });
    queue.runAll();
    EXPECT_THAT(replies, ElementsAre(channel::success(true)));
    EXPECT_THAT(log, ElementsAre("startCapture"));
}

} // namespace
} // namespace quorlin::host
