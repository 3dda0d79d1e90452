#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlin::host::audio {

// A stream's volume in its audio system's own terms: one value per channel (Windows
// sessions have one). Only the stream list does arithmetic on it.
struct StreamVolume {
    std::vector<double> channels;
    friend bool operator==(const StreamVolume&, const StreamVolume&) = default;
};

// One audio stream of another program, on any output, as a pass sees it.
struct AudioStream {
    // Identifies the stream for its whole life; empty when the system has none, and the
    // stream is then known by its process ("pid:" and the id).
    std::string instanceId;
    std::optional<std::uint64_t> processId;
    StreamVolume volume;
    // Under which name the audio system remembers this program's volume for its next
    // streams ("" when it does not): such a memory must not keep our lowered volume.
    std::string rememberedAs;
    // The backend's handle for setting the volume.
    std::uint64_t handle = 0;
    // Plays on the output whose sound is captured, underneath the dub: only such streams
    // are turned down. Streams elsewhere are listed so that a recorded stream the user
    // moved still gets its volume back.
    bool onCapturedOutput = true;
};

// What a pass knows about a stream it turned down.
struct RecordedVolume {
    StreamVolume original;
    std::string rememberedAs;
    friend bool operator==(const RecordedVolume&, const RecordedVolume&) = default;
};

using VolumeRecords = std::map<std::string, RecordedVolume>;

// The other programs' audio streams on every output device. Called by a pass under the
// volume-pass lock, from the main thread or the capture thread.
class AudioStreamList {
public:
    virtual ~AudioStreamList() = default;

    // Every stream with a readable and settable volume, on whichever output it plays, our
    // own included (the pass skips them); nullopt when the audio system cannot be reached.
    virtual std::optional<std::vector<AudioStream>> listStreams() = 0;

    // Sets a stream's volume; false when the stream refused.
    virtual bool setVolume(const AudioStream& stream, const StreamVolume& volume) = 0;

    // `original` turned down by `factor` (0..1).
    virtual StreamVolume turnedDown(const StreamVolume& original, float factor) const = 0;

    // A turned-down stream has ended before its volume was given back: make sure the
    // audio system does not hand the lowered volume to the program's next stream.
    virtual void streamEnded(const RecordedVolume& record) = 0;

    // The records changed: all streams now turned down (empty after a restore). Lets
    // the backend keep them where a later run of the program finds them.
    virtual void recordsChanged(const VolumeRecords& records) = 0;

    // A number that moves whenever a listing may come out different (a stream came, went,
    // moved or had its volume set, or the captured output changed); nullopt when the
    // audio system does not tell, and then every periodic pass lists the streams.
    virtual std::optional<std::uint64_t> changeMark() { return std::nullopt; }
};

// The key under which a stream's original volume is recorded.
std::string streamKey(const AudioStream& stream);

// Keeps the other programs turned down to a factor of their original volumes and gives
// them back. Passes may come from the main thread and the capture thread; one lock
// serialises whole passes.
class SourceVolumeControl {
public:
    SourceVolumeControl(AudioStreamList& streams, std::uint64_t ownProcessId)
        : streams_(streams), ownProcessId_(ownProcessId)
    {
    }

    // One pass. Without `restore`: every other program's stream on the captured output is
    // set to `factor` times the volume it had when a pass first saw it. With `restore`:
    // every recorded stream, wherever it plays now, gets its original volume back and the
    // records are forgotten.
    void applySourceVolume(float factor, bool restore);

    // The periodic pass while capturing: like applySourceVolume(factor, false), but
    // without asking the audio system when nothing has changed since the last pass.
    void refreshSourceVolume(float factor);

    // Takes over records left by an earlier run (which ended without restoring) and
    // gives those streams their volume back.
    void recoverFrom(const VolumeRecords& records);

    VolumeRecords records();

private:
    // False when the streams could not be listed.
    bool pass(float factor, bool restore);
    StreamVolume originalVolumeOf(const AudioStream& stream, float factor) const;
    void setVolume(const AudioStream& stream, const StreamVolume& volume);

    AudioStreamList& streams_;
    const std::uint64_t ownProcessId_;
    std::mutex volumePassLock_;
    VolumeRecords originalVolumes_;
    // The change mark and factor of the last periodic pass that listed the streams.
    std::optional<std::pair<std::uint64_t, float>> lastRefresh_;
};

} // namespace quorlin::host::audio
