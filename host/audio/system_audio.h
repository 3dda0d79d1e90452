#pragma once

#include <memory>
#include <string>

#include "host/audio_control.h"
#include "host/audio_event_sink.h"
#include "host/host_volumes.h"

namespace quorlin::host {

// The native audio of this operating system: capture of the system output (sent as
// events through `sink`), playback of dub clips, and the other programs' volumes.
// `volumes` and `sink` must outlive the returned object. Destroying it stops capture
// and gives the other programs their volumes back.
//
// While other programs are turned down, a small record of their original volumes is
// kept in `stateFolder` (the application data folder; "" picks the platform's default
// one), so that a run that ends without restoring them is put right by the next
// start: creating the audio gives back whatever such a record lists.
std::unique_ptr<AudioControl> createSystemAudio(HostVolumes& volumes, AudioEventSink& sink,
                                                const std::string& stateFolder = {});

} // namespace quorlin::host
