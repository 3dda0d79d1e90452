#pragma once

#include <cstdint>
#include <vector>

#include "host/audio/audio_capture.h"
#include "host/audio/playback_queue.h"
#include "host/audio/source_volume.h"
#include "host/audio_control.h"
#include "host/audio_event_sink.h"
#include "host/host_volumes.h"

namespace quorlin::host::audio {

// The programs that play sound now, as the backend sees them.
class ProgramList {
public:
    virtual ~ProgramList() = default;
    // nullopt where one program cannot be captured on this system.
    virtual std::optional<std::vector<AudioProgram>> listPrograms() = 0;
};

// The native audio of any operating system, put together from its backend's parts:
// the capture thread, the playback queue and the volume pass. The parts, `volumes`
// and `sink` must outlive this object. Destroying it stops capture and gives the
// other programs their volumes back.
//
// A backend derives from a struct holding its parts first and from this class second, so
// the parts are made before and destroyed after the audio that uses them.
class NativeAudio : public AudioControl {
public:
    struct Parts {
        CaptureDevice& capture;
        ClipPlayer& player;
        AudioStreamList& streams;
        std::uint64_t ownProcessId;
        // What a run that ended while others were turned down left on record: given back
        // at once.
        VolumeRecords leftover;
        // The programs playing now; null where the backend cannot tell them apart.
        ProgramList* programs = nullptr;
    };

    NativeAudio(HostVolumes& volumes, AudioEventSink& sink, Parts parts);
    ~NativeAudio() override;

    void startCapture() override;
    void setCapturedProgram(const std::string& program) override;
    std::optional<std::vector<AudioProgram>> listPrograms() override;
    void stopCapture() override;
    void applySourceVolume(float volume) override;
    void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) override;

    SourceVolumeControl& volumeControl() { return volumeControl_; }
    bool captureRunning() const { return capture_.captureRunning(); }

private:
    CaptureDevice& device_;
    ProgramList* programs_;
    SourceVolumeControl volumeControl_;
    PlaybackQueue playback_;
    CaptureController capture_;
};

} // namespace quorlin::host::audio
