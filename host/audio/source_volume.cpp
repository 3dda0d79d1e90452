#include "host/audio/source_volume.h"

#include <algorithm>
#include <set>

namespace quorlin::host::audio {

std::string streamKey(const AudioStream& stream)
{
    if (!stream.instanceId.empty())
        return stream.instanceId;
    return "pid:" + std::to_string(stream.processId.value_or(0));
}

// A new stream of a program whose other stream we turned down starts at our lowered
// volume when the audio system hands it the program's remembered volume; its own
// volume is then the sibling's original.
StreamVolume SourceVolumeControl::originalVolumeOf(const AudioStream& stream, float factor) const
{
    if (!stream.rememberedAs.empty()) {
        for (const auto& [key, record] : originalVolumes_) {
            if (record.rememberedAs == stream.rememberedAs
                && streams_.turnedDown(record.original, factor) == stream.volume)
                return record.original;
        }
    }
    return stream.volume;
}

// A stream already at the volume it should have is left alone: most passes change
// nothing, and each change costs the audio system work and a notification to everyone.
void SourceVolumeControl::setVolume(const AudioStream& stream, const StreamVolume& volume)
{
    if (!(stream.volume == volume))
        streams_.setVolume(stream, volume);
}

void SourceVolumeControl::applySourceVolume(float factor, bool restore)
{
    std::lock_guard lock(volumePassLock_);
    lastRefresh_.reset();
    pass(std::clamp(factor, 0.0f, 1.0f), restore);
}

// Listing the streams is a round trip to the audio system and wakes its thread; while a
// session listens to silence nothing changes from one pass to the next.
void SourceVolumeControl::refreshSourceVolume(float factor)
{
    std::lock_guard lock(volumePassLock_);
    factor = std::clamp(factor, 0.0f, 1.0f);
    const auto mark = streams_.changeMark();
    if (mark && lastRefresh_ == std::pair(*mark, factor))
        return;
    lastRefresh_.reset();
    if (pass(factor, false) && mark)
        lastRefresh_ = std::pair(*mark, factor);
}

void SourceVolumeControl::recoverFrom(const VolumeRecords& records)
{
    std::lock_guard lock(volumePassLock_);
    for (const auto& [key, record] : records)
        originalVolumes_.try_emplace(key, record);
    lastRefresh_.reset();
    pass(1.0f, true);
}

VolumeRecords SourceVolumeControl::records()
{
    std::lock_guard lock(volumePassLock_);
    return originalVolumes_;
}

bool SourceVolumeControl::pass(float factor, bool restore)
{
    const auto streams = streams_.listStreams();
    if (!streams)
        return false;

    const VolumeRecords before = originalVolumes_;
    std::set<std::string> seen;
    for (const AudioStream& stream : *streams) {
        if (!stream.processId && stream.instanceId.empty())
            continue; // nothing to know it by
        if (stream.processId && *stream.processId == ownProcessId_)
            continue;
        const std::string key = streamKey(stream);
        seen.insert(key);
        const auto recorded = originalVolumes_.find(key);
        if (restore) {
            if (recorded != originalVolumes_.end())
                setVolume(stream, recorded->second.original);
            continue;
        }
        if (!stream.onCapturedOutput)
            continue; // not underneath the dub; one we turned down waits for the restore
        if (recorded == originalVolumes_.end()) {
            const StreamVolume original = originalVolumeOf(stream, factor);
            originalVolumes_.emplace(key, RecordedVolume{original, stream.rememberedAs});
            setVolume(stream, streams_.turnedDown(original, factor));
        } else {
            setVolume(stream, streams_.turnedDown(recorded->second.original, factor));
        }
    }

    if (restore) {
        for (const auto& [key, record] : originalVolumes_) {
            if (!seen.contains(key))
                streams_.streamEnded(record);
        }
        originalVolumes_.clear();
    }
    if (originalVolumes_ != before)
        streams_.recordsChanged(originalVolumes_);
    return true;
}

} // namespace quorlin::host::audio
