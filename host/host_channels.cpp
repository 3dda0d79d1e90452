#include "host/host_channels.h"

#include "channel/contract.h"

namespace quorlin::host {

// Listen stores the new sink (the messenger has already cancelled an earlier listen);
// listening never starts capture. Cancel stops capture first, so the capture thread
// has ended before the sink is destroyed.
class HostChannels::AudioStreamHandler final : public channel::StreamHandler {
public:
    AudioStreamHandler(AudioControl& audio, AudioEventSink& sink) : audio_(audio), sink_(sink) {}

    void onListen(const channel::Value&, std::unique_ptr<channel::EventSink> sink) override
    {
        sink_.setSink(std::move(sink));
    }

    void onCancel(const channel::Value&) override
    {
        audio_.stopCapture();
        sink_.clear();
    }

private:
    AudioControl& audio_;
    AudioEventSink& sink_;
};

HostChannels::HostChannels(PlatformServices& services, AudioControl& audio, HostVolumes& volumes,
                           AudioEventSink& audioSink)
    : requests_(services, audio, volumes), audioStream_(std::make_shared<AudioStreamHandler>(audio, audioSink))
{
}

void HostChannels::registerChannels(channel::Messenger& messenger)
{
    messenger.setDeferredMethodHandler(channel::platformChannelName,
                                       [this](const channel::MethodCall& call, channel::MethodResult result) {
                                           requests_.handle(call, std::move(result));
                                       });
    messenger.setStreamHandler(channel::audioChannelName, audioStream_);
}

} // namespace quorlin::host
