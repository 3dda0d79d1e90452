#pragma once

#include "host/audio/audio_capture.h"
#include "host/audio/linux/pulse_connection.h"

namespace quorlin::host::audio::pulse {

// Records the monitor of the default sink in the sink's own sample format, in packets
// of about 20 ms. A sink whose format has no reader in the packet conversion is
// recorded as 32-bit float (converted by the server) rather than turned into silence.
class PulseCaptureDevice final : public CaptureDevice {
public:
    explicit PulseCaptureDevice(PulseConnection& connection) : connection_(connection) {}
    std::unique_ptr<CaptureStream> open() override;

private:
    PulseConnection& connection_;
};

} // namespace quorlin::host::audio::pulse
