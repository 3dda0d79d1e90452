/*
 * Passes sound straight on and gathers digital silence until a limit in bytes or in waiting time
 * is reached. silentBytes_ counts the whole run of silence, across releases, and thereby selects
 * the short or the long limit.
 */
#include "host/audio/silence_hold.h"

#include <algorithm>

#include "host/audio/packet_conversion.h"

namespace quorlin::host::audio {

namespace {

constexpr std::size_t bytesOf(std::chrono::milliseconds duration)
{
    // Two bytes per sample: at 16 kHz, 150 ms are 4800 bytes and 2000 ms are 64000.
    return captureOutputRate * 2 * duration.count() / 1000;
}

bool digitalSilence(const std::vector<std::uint8_t>& chunk)
{
    return std::all_of(chunk.begin(), chunk.end(), [](std::uint8_t byte) { return byte == 0; });
}

} // namespace

bool SilenceHold::silenceIsLong() const
{
    return silentBytes_ >= bytesOf(longSilence);
}

void SilenceHold::pass(const std::vector<std::uint8_t>& chunk, TimePoint now)
{
    if (chunk.empty())
        return;
    if (!digitalSilence(chunk)) {
        silentBytes_ = 0;
        // Held silence came first, so it must leave before this chunk.
        release();
        send_(chunk.data(), chunk.size());
        return;
    }
    silentBytes_ += chunk.size();
    // The wait is measured from the oldest held chunk; later ones do not extend it.
    if (held_.empty())
        heldSince_ = now;
    held_.insert(held_.end(), chunk.begin(), chunk.end());
    if (held_.size() >= bytesOf(silenceIsLong() ? longSilenceHoldLimit : silenceHoldLimit))
        release();
}

void SilenceHold::expire(TimePoint now)
{
    if (!held_.empty() && now - heldSince_ >= (silenceIsLong() ? longSilenceHoldLimit : silenceHoldLimit))
        release();
}

void SilenceHold::release()
{
    if (held_.empty())
        return;
    send_(held_.data(), held_.size());
    held_.clear();
}

} // namespace quorlin::host::audio
