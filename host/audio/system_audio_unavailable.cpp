#include "host/audio/system_audio.h"

namespace quorlin::host {

namespace {

// Stands in on platforms without a native backend: captures nothing and plays nothing.
class UnavailableAudio final : public AudioControl {
public:
    void startCapture() override {}
    void stopCapture() override {}
    void applySourceVolume(float) override {}
    void playPcm(const std::vector<std::uint8_t>&, std::int32_t, float) override {}
    void openPcmStream(float) override {}
    void appendPcmStream(const std::vector<std::uint8_t>&) override {}
    void finishPcmStream() override {}
};

} // namespace

std::unique_ptr<AudioControl> createSystemAudio(HostVolumes&, AudioEventSink&, const std::string&)
{
    return std::make_unique<UnavailableAudio>();
}

} // namespace quorlin::host
