/*
 * Checks that a PlaybackQueue hands its clips to the player one at a time, in order and from one
 * thread, and that destroying the queue ends playback early. The fake player blocks inside play
 * until the test releases it or the queue cuts it off, and notes what it saw under one mutex. The
 * player is declared outside the queue's block because the queue uses it until its own end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "host/audio/playback_queue.h"
#include "host/audio/wav_clip.h"

using namespace quorlin::host::audio;

namespace {

// Holds each clip until the test lets it finish or it is cut off, so overlap would be seen.
class GatedPlayer final : public ClipPlayer {
public:
    void play(const std::vector<std::uint8_t>& clip) override
    {
        std::unique_lock lock(mutex);
        // The wait below gives up the mutex, so a second play call could enter here and be noticed
        // while the first is still blocked.
        if (playing)
            overlapped = true;
        playing = true;
        started.push_back(clip);
        threads.insert(std::this_thread::get_id());
        changed.notify_all();
        // Each release lets one clip through, even if it comes before the clip starts. A cut stays
        // set, so any later clip would return at once but still be listed in started.
        changed.wait(lock, [this] { return released > finished || cut; });
        ++finished;
        playing = false;
        changed.notify_all();
    }

    void cutOff() override
    {
        std::lock_guard lock(mutex);
        cut = true;
        changed.notify_all();
    }

    void releaseOne()
    {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }

    // Waits (bounded) until `count` clips have started.
    bool waitStarted(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint8_t>> started;
    std::set<std::thread::id> threads;
    bool playing = false;
    bool overlapped = false;
    bool cut = false;
    int released = 0;
    int finished = 0;
};

} // namespace

TEST(PlaybackQueue, PlaysClipsInOrderOneAfterTheOtherOnOneWorker)
{
    GatedPlayer player;
    {
        PlaybackQueue queue(player);
        queue.playPcm({1}, 24000, 1.0f); // too short: dropped
        queue.playPcm({1, 2}, 0, 1.0f);  // no rate: dropped
        queue.playPcm({0x10, 0x00}, 24000, 1.0f);
        queue.playPcm({0x20, 0x00}, 16000, 2.0f); // volume clamped to 1
        queue.playPcm({0x30, 0x00}, 24000, 0.5f);

        ASSERT_TRUE(player.waitStarted(1));
        for (int i = 0; i < 3; ++i) {
            player.releaseOne();
            // The loop waits for 2, 3 and 3 started clips, as no fourth one follows the last
            // release.
            ASSERT_TRUE(player.waitStarted(std::min(i + 2, 3)));
        }
        // The third clip must end by its release, not by the queue's cut-off. This lock is
        // destroyed before the queue, which matters because cutOff takes the same mutex.
        std::unique_lock lock(player.mutex);
        player.changed.wait_for(lock, std::chrono::seconds(10), [&] { return player.finished == 3; });
    }
    ASSERT_EQ(player.started.size(), 3u);
    EXPECT_EQ(player.started[0], buildWavClip({0x10, 0x00}, 1.0f, 24000));
    EXPECT_EQ(player.started[1], buildWavClip({0x20, 0x00}, 1.0f, 16000));
    // The sample 0x30 is 48, and half of it is 24, or 0x18. The volume itself is not stored in a
    // clip, so the bytes match a clip built at full volume.
    EXPECT_EQ(player.started[2], buildWavClip({0x18, 0x00}, 1.0f, 24000));
    EXPECT_FALSE(player.overlapped);
    EXPECT_EQ(player.threads.size(), 1u);
}

TEST(PlaybackQueue, EndingCutsOffTheClipThatIsPlayingAndDropsTheWaitingOnes)
{
    GatedPlayer player;
    {
        PlaybackQueue queue(player);
        queue.playPcm({0x10, 0x00}, 24000, 1.0f);
        queue.playPcm({0x20, 0x00}, 24000, 1.0f);
        queue.playPcm({0x30, 0x00}, 24000, 1.0f);
        // Without this wait the queue could end before its worker had started anything, and there
        // would be no playing clip to cut off.
        ASSERT_TRUE(player.waitStarted(1));
    } // the first clip is never let finish: only the cut-off ends it
    EXPECT_TRUE(player.cut);
    EXPECT_EQ(player.started.size(), 1u);
    EXPECT_EQ(player.finished, 1);
}
