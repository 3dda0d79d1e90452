#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/audio/source_volume.h"
#include "host/audio/volume_record_file.h"
#include "host/audio/windows/wasapi_capture.h"

namespace quorlin::host::audio::windows {

// The other programs' audio sessions on the default output device, with their master
// volume (one channel). Each call enumerates the sessions anew in the calling thread's
// apartment and keeps nothing COM afterwards: passes come from the UI thread (single-
// threaded apartment) and the capture thread (multithreaded). A session is known by its
// instance identifier; sessions whose process cannot be read are left out. With one
// program captured (`capture`'s), only that program's sessions count as captured.
class AudioSessionList final : public AudioStreamList {
public:
    explicit AudioSessionList(VolumeRecordFile recordFile, const WasapiCaptureDevice* capture = nullptr)
        : recordFile_(std::move(recordFile)), capture_(capture)
    {
    }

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
    const WasapiCaptureDevice* capture_;
};

// A process with an audio session on the default output, by its executable.
struct SessionProcess {
    DWORD processId = 0;
    std::string path;
    std::string displayName; // the session's own, often ""
};

// The processes of the default output's audio sessions (the system sounds left out), in
// the calling thread's COM apartment; empty when the sessions cannot be listed.
std::vector<SessionProcess> sessionProcesses();

// A wide text as UTF-8 ("" for null).
std::string wideToUtf8(const wchar_t* text);

} // namespace quorlin::host::audio::windows
