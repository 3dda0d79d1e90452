#pragma once

#include "host/audio/source_volume.h"
#include "host/audio/volume_record_file.h"

namespace quorlin::host::audio::windows {

// The other programs' audio sessions on the default output device, with their master
// volume (one channel). Each call enumerates the sessions anew in the calling thread's
// apartment and keeps nothing COM afterwards: passes come from the UI thread (single-
// threaded apartment) and the capture thread (multithreaded). A session is known by its
// instance identifier; sessions whose process cannot be read are left out.
class AudioSessionList final : public AudioStreamList {
public:
    explicit AudioSessionList(VolumeRecordFile recordFile) : recordFile_(std::move(recordFile)) {}

    std::optional<std::vector<AudioStream>> listStreams() override;
    bool setVolume(const AudioStream& stream, const StreamVolume& volume) override;
    // In the float a session reports, so that a session already turned down compares
    // equal and is not set again on every pass.
    StreamVolume turnedDown(const StreamVolume& original, float factor) const override;
    // Windows keeps a program's last volume for its next session under the session
    // identifier; with no session of that program left there is nothing to set it on.
    void streamEnded(const RecordedVolume&) override {}
    void recordsChanged(const VolumeRecords& records) override { recordFile_.save(records); }

    const VolumeRecordFile& recordFile() const { return recordFile_; }

private:
    VolumeRecordFile recordFile_;
};

} // namespace quorlin::host::audio::windows
