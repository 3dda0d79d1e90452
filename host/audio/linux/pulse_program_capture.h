#pragma once

#include <memory>
#include <string>

#include "host/audio/audio_capture.h"
#include "host/audio/linux/pulse_capture_loop.h"

namespace quorlin::host::audio::pulse {

// Records only the streams of one program (by programIdentity), on whichever outputs
// they play: one record stream per sink input, each monitoring just that input on its
// sink's monitor, mixed here into one mono stream. Streams that appear are picked up,
// streams that end are dropped, and a stream moved to another output is followed there.
// While the program plays nothing no packet comes and the capture thread waits quietly.
//
// The mix: each input adds its samples at its own write position; frames are handed
// over once every playing input has delivered them, or when one lags more than
// mixLag behind the others (it then joins again at the head). Inputs the program has
// paused (corked) deliver nothing and are not waited for.
//
// nullptr when the server cannot be reached.
std::unique_ptr<CaptureStream> openProgramCapture(const std::string& program, PulseCaptureLoop::WakeTarget& wakeTarget);

} // namespace quorlin::host::audio::pulse
