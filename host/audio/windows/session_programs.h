#pragma once

#include "host/audio/native_audio.h"

namespace quorlin::host::audio::windows {

// The programs with an audio session on the default output, one entry per executable
// (its full path is the id), named by the session's display name or else the
// executable's file name; our own process left out. nullopt where process loopback is
// missing (before Windows 10 build 20348): there only everything can be captured.
class SessionProgramList final : public ProgramList {
public:
    std::optional<std::vector<AudioProgram>> listPrograms() override;
};

} // namespace quorlin::host::audio::windows
