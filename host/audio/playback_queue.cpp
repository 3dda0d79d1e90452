/*
 * Hands clips from the calling thread to a single worker through a queue guarded by playbackLock_.
 * playPcm builds the clip before taking the lock, and the worker plays it after releasing the
 * lock, so new clips can be queued during playback.
 */
#include "host/audio/playback_queue.h"

#include <algorithm>

#include "host/audio/wav_clip.h"

namespace quorlin::host::audio {

PlaybackQueue::~PlaybackQueue()
{
    {
        std::lock_guard lock(playbackLock_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        ending_ = true;
        playbackQueue_.clear();
    }
    playbackSignal_.notify_one();
    // Must come before the join, which would otherwise wait for the current clip to play out.
    player_.cutOff();
    if (playbackWorker_.joinable())
        playbackWorker_.join();
}

void PlaybackQueue::playPcm(const std::vector<std::uint8_t>& pcm, std::int32_t sampleRate, float volume)
{
    if (pcm.size() < 2 || sampleRate <= 0)
        return;
    auto clip = buildWavClip(pcm, std::clamp(volume, 0.0f, 1.0f), sampleRate);
    if (!playbackWorker_.joinable())
        playbackWorker_ = std::thread([this] { work(); });
    {
        std::lock_guard lock(playbackLock_);
        playbackQueue_.push_back(std::move(clip));
    }
    playbackSignal_.notify_one();
}

void PlaybackQueue::work()
{
    for (;;) {
        std::vector<std::uint8_t> clip;
        {
            std::unique_lock lock(playbackLock_);
            playbackSignal_.wait(lock, [this] { return ending_ || !playbackQueue_.empty(); });
            // Ending wins over clips still queued.
            if (ending_)
                return;
            clip = std::move(playbackQueue_.front());
            playbackQueue_.pop_front();
        }
        if (!clip.empty())
            player_.play(clip);
    }
}

} // namespace quorlin::host::audio
