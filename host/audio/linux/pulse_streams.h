#pragma once

#include <map>
#include <string>

#include "host/audio/linux/pulse_capture.h"
#include "host/audio/linux/pulse_connection.h"
#include "host/audio/source_volume.h"
#include "host/audio/volume_record_file.h"

namespace quorlin::host::audio::pulse {

// The other programs' streams: the sink inputs of every sink, those of the captured
// sink (the one whose monitor the capture records, or the default sink while no capture
// runs) marked as such; with one program chosen, that program's streams on any sink
// instead. A stream is keyed by the server run's cookie and its sink-input
// index, which the server never reuses while it runs, so it keeps its key when it moves
// to another sink. Streams still waiting for their sink (PipeWire assigns it late) count
// as elsewhere until they have one.
//
// The server's per-program volume memory (module-stream-restore, WirePlumber) keeps
// the last volume a program's stream had: when a turned-down stream ends, the program's
// remembered volume is put back to its original, so its next stream starts normally.
class PulseStreamList final : public AudioStreamList {
public:
    PulseStreamList(PulseConnection& connection, const PulseCaptureDevice& capture, VolumeRecordFile recordFile);
    ~PulseStreamList() override;

    std::optional<std::vector<AudioStream>> listStreams() override;
    bool setVolume(const AudioStream& stream, const StreamVolume& volume) override;
    StreamVolume turnedDown(const StreamVolume& original, float factor) const override;
    void streamEnded(const RecordedVolume& record) override;
    void recordsChanged(const VolumeRecords& records) override;
    std::optional<std::uint64_t> changeMark() override;

    const VolumeRecordFile& recordFile() const { return recordFile_; }

private:
    void onSinkInputEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index);

    PulseConnection& connection_;
    const PulseCaptureDevice& capture_;
    VolumeRecordFile recordFile_;
    // Turned-down sink inputs of the current server run by index; main loop lock.
    std::map<std::uint32_t, RecordedVolume> turnedDown_;
    // The change mark: sink-input events, new contexts and captured sinks; main loop lock.
    std::uint64_t changes_ = 0;
    std::uint64_t markedContexts_ = 0;
    std::uint32_t markedSink_ = PA_INVALID_INDEX;
    std::string markedProgram_;
};

} // namespace quorlin::host::audio::pulse
