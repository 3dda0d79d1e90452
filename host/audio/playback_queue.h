#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quorlin::host::audio {

// Plays one clip (a WAV file made by buildWavClip) on the default output, returning
// when it has finished or could not be played. Called on the playback worker only.
class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;
    virtual void play(const std::vector<std::uint8_t>& clip) = 0;
    // Any thread, once, when playback ends for good: a play() in progress stops its clip
    // at once and returns, and later calls return without playing.
    virtual void cutOff() = 0;
};

// Clips waiting for the one playback worker, which plays them in order, each to its
// end before the next. The worker starts with the first clip and runs until the queue
// is destroyed (at process exit); destruction cuts off the clip that is playing, drops
// the ones still waiting and returns once the worker has ended.
class PlaybackQueue {
public:
    explicit PlaybackQueue(ClipPlayer& player) : player_(player) {}
    ~PlaybackQueue();
    PlaybackQueue(const PlaybackQueue&) = delete;
    PlaybackQueue& operator=(const PlaybackQueue&) = delete;

    // Main thread: scales `pcm` (16-bit little-endian mono) by `volume`, wraps it in a
    // clip and queues it. Data shorter than one sample or a rate of 0 or less is dropped.
    void playPcm(const std::vector<std::uint8_t>& pcm, std::int32_t sampleRate, float volume);

private:
    void work();

    ClipPlayer& player_;
    std::mutex playbackLock_;
    std::condition_variable playbackSignal_;
    std::deque<std::vector<std::uint8_t>> playbackQueue_;
    bool ending_ = false;
    std::thread playbackWorker_;
};

} // namespace quorlin::host::audio
