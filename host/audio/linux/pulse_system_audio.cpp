#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/audio/linux/pulse_capture.h"
#include "host/audio/linux/pulse_connection.h"
#include "host/audio/linux/pulse_player.h"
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
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "Quorlin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "Quorlin";
    return fs::path("/tmp") / "Quorlin";
}

class PulseSystemAudio final : public AudioControl {
public:
    PulseSystemAudio(HostVolumes& volumes, AudioEventSink& sink, const fs::path& stateFolder)
        : player_(connection_),
          streams_(connection_, capture_, audio::VolumeRecordFile(stateFolder / volumeRecordName)),
          audio_(volumes, sink, {capture_, player_, streams_, static_cast<std::uint64_t>(getpid())})
    {
        // A run that ended while others were turned down left its record.
        if (auto leftover = streams_.recordFile().load(); !leftover.empty())
            audio_.volumeControl().recoverFrom(leftover);
    }

    void startCapture() override { audio_.startCapture(); }
    void stopCapture() override { audio_.stopCapture(); }
    void applySourceVolume(float volume) override { audio_.applySourceVolume(volume); }
    void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) override
    {
        audio_.playPcm(data, sampleRate, volume);
    }

private:
    audio::pulse::PulseConnection connection_;
    audio::pulse::PulseCaptureDevice capture_;
    audio::pulse::PulsePlayer player_;
    audio::pulse::PulseStreamList streams_;
    audio::NativeAudio audio_; // last: stops and restores before the parts go
};

} // namespace

std::unique_ptr<AudioControl> createSystemAudio(HostVolumes& volumes, AudioEventSink& sink,
                                                const std::string& stateFolder)
{
    return std::make_unique<PulseSystemAudio>(volumes, sink,
                                              stateFolder.empty() ? defaultStateFolder() : fs::path(stateFolder));
}

} // namespace quorlin::host
