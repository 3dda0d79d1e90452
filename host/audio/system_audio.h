#pragma once

#include <memory>

#include "host/audio_control.h"
#include "host/audio_event_sink.h"
#include "host/host_volumes.h"

namespace quorlin::host {

// The native audio of this operating system: capture of the system output (sent as
// events through `sink`), playback of dub clips, and the other programs' volumes.
// `volumes` and `sink` must outlive the returned object.
std::unique_ptr<AudioControl> createSystemAudio(HostVolumes& volumes, AudioEventSink& sink);

} // namespace quorlin::host
