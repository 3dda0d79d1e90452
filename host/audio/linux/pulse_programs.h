#pragma once

#include "host/audio/linux/pulse_connection.h"
#include "host/audio/native_audio.h"

namespace quorlin::host::audio::pulse {

// The programs that have a stream on any output now, one entry per programIdentity,
// in the order their first streams appeared; our own process left out.
class PulseProgramList final : public ProgramList {
public:
    explicit PulseProgramList(PulseConnection& connection) : connection_(connection) {}

    std::optional<std::vector<AudioProgram>> listPrograms() override;

private:
    PulseConnection& connection_;
};

} // namespace quorlin::host::audio::pulse
