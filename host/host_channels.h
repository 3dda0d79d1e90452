#pragma once

#include <memory>

#include "channel/messenger.h"
#include "host/audio_control.h"
#include "host/audio_event_sink.h"
#include "host/host_volumes.h"
#include "host/platform_request_handler.h"
#include "host/platform_services.h"

namespace quorlin::host {

// Serves both channels on a messenger: the platform requests and the audio stream.
class HostChannels {
public:
    HostChannels(PlatformServices& services, AudioControl& audio, HostVolumes& volumes, AudioEventSink& audioSink);

    // Installs the request handler on "quorlin/platform" and the stream handler on
    // "quorlin/audio". Registering again replaces the earlier handlers.
    void registerChannels(channel::Messenger& messenger);

    void setWindow(WindowControl* window) { requests_.setWindow(window); }
    PlatformRequestHandler& requests() { return requests_; }

private:
    class AudioStreamHandler;

    PlatformRequestHandler requests_;
    std::shared_ptr<AudioStreamHandler> audioStream_;
};

} // namespace quorlin::host
