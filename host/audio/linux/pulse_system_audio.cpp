/*
 * Assembles the host's audio control on PulseAudio. createSystemAudio settles the state folder and
 * returns one object with two bases: the first owns the PulseAudio parts, the second is the
 * NativeAudio that works on references to them. Volume records left in the state folder are loaded
 * during construction and handed to NativeAudio, which gives those volumes back before the caller
 * receives the object.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/audio/linux/pulse_capture.h"
#include "host/audio/linux/pulse_connection.h"
#include "host/audio/linux/pulse_player.h"
#include "host/audio/linux/pulse_programs.h"
#include "host/audio/linux/pulse_streams.h"
#include "host/audio/native_audio.h"
#include "host/audio/system_audio.h"

namespace quorlin::host {

namespace {

namespace fs = std::filesystem;

// The record of turned-down streams, beside the settings file.
constexpr const char* volumeRecordName = "turned-down-streams";

fs::path defaultStateFolder()
{
    // An unset, empty or relative value falls through to HOME: "conf" with HOME=/home/u gives
    // /home/u/.config/Quorlin.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "Quorlin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "Quorlin";
    return fs::path("/tmp") / "Quorlin";
}

struct PulseParts {
    explicit PulseParts(const fs::path& recordFile)
        : player(connection), streams(connection, capture, audio::VolumeRecordFile(recordFile)), programs(connection)
    {
    }

    // Members are built in this order, so the connection and the capture device must stay above
    // the parts constructed from them.
    audio::pulse::PulseConnection connection;
    audio::pulse::PulseCaptureDevice capture;
    audio::pulse::PulsePlayer player;
    audio::pulse::PulseStreamList streams;
    audio::pulse::PulseProgramList programs;
};

class PulseSystemAudio final : private PulseParts, public audio::NativeAudio {
public:
    // Loading the records here relies on PulseParts being the first base: streams is complete
    // before NativeAudio's arguments are evaluated.
    PulseSystemAudio(HostVolumes& volumes, AudioEventSink& sink, const fs::path& stateFolder)
        : PulseParts(stateFolder / volumeRecordName),
          NativeAudio(
              volumes, sink,
              {capture, player, streams, static_cast<std::uint64_t>(getpid()), streams.recordFile().load(), &programs})
    {
    }
};

} // namespace

std::unique_ptr<AudioControl> createSystemAudio(HostVolumes& volumes, AudioEventSink& sink,
                                                const std::string& stateFolder)
{
    return std::make_unique<PulseSystemAudio>(volumes, sink,
                                              stateFolder.empty() ? defaultStateFolder() : fs::path(stateFolder));
}

} // namespace quorlin::host
