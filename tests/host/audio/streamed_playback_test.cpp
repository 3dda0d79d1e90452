#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "host/audio/streamed_playback.h"

using namespace quorlin::host::audio;
using testing::Each;

namespace {

constexpr std::size_t samplesPerMs = StreamedPlayback::sampleRate / 1000;

std::vector<std::uint8_t> steady(std::int16_t value, std::size_t samples)
{
    std::vector<std::uint8_t> pcm;
    for (std::size_t i = 0; i < samples; ++i) {
        pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return pcm;
}

void append(StreamedPlayback& playback, const std::vector<std::uint8_t>& pcm)
{
    playback.append(pcm.data(), pcm.size());
}

// A device holding up to 100 ms that plays 10 ms at a time (silence when it runs empty)
// and asks for more after each 10 ms, in two uneven requests as devices do; a chunk is
// appended whenever the clock reaches its arrival time (`chunkArrivals` in ms). Returns
// what the device played.
std::vector<std::int16_t> playInRealTime(StreamedPlayback& playback, std::size_t chunkMs,
                                         const std::vector<std::size_t>& chunkArrivals, std::int16_t value,
                                         std::size_t totalMs)
{
    constexpr std::size_t capacity = 100 * samplesPerMs;
    std::deque<std::int16_t> device;
    std::vector<std::int16_t> played;
    std::size_t next = 0;
    for (std::size_t now = 0; now < totalMs; now += 10) {
        while (next < chunkArrivals.size() && chunkArrivals[next] <= now) {
            append(playback, steady(value, chunkMs * samplesPerMs));
            ++next;
        }
        if (next == chunkArrivals.size())
            playback.finish();
        for (const std::size_t part : {std::size_t{113}, capacity}) {
            const std::size_t room = std::min(part, capacity - device.size());
            std::vector<std::int16_t> block(room + 1, 12345);
            const std::size_t written = playback.read(block.data(), room, device.size());
            EXPECT_LE(written, room);
            EXPECT_EQ(block[room], 12345) << "wrote past the room";
            device.insert(device.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(written));
        }
        for (std::size_t i = 0; i < 10 * samplesPerMs; ++i) {
            played.push_back(device.empty() ? 0 : device.front());
            if (!device.empty())
                device.pop_front();
        }
    }
    return played;
}

std::pair<std::size_t, std::size_t> soundingSpan(const std::vector<std::int16_t>& out)
{
    std::size_t first = out.size(), last = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {first, last};
}

// The largest jump between neighbouring samples: a click is a jump to or from silence.
int largestStep(const std::vector<std::int16_t>& out)
{
    int step = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        step = std::max(step, std::abs(out[i] - out[i - 1]));
    return step;
}

} // namespace

// A turn streamed in real time plays as one sound: every sample of it, scaled by the
// turn's volume, without a silent sample inside, starting within the jitter buffer's time.
TEST(StreamedPlayback, ATurnStreamedInRealTimePlaysWithoutBreaks)
{
    for (const std::size_t chunkMs : {40u, 100u}) {
        SCOPED_TRACE(chunkMs);
        StreamedPlayback playback;
        playback.open(0.5f);
        std::vector<std::size_t> arrivals;
        for (std::size_t at = 0; at < 2000; at += chunkMs)
            arrivals.push_back(at);
        const auto out = playInRealTime(playback, chunkMs, arrivals, 2000, 2600);

        const auto [first, last] = soundingSpan(out);
        EXPECT_LE(first, 190 * samplesPerMs) << "the first sample plays once the buffer holds enough";
        EXPECT_EQ(last - first + 1, 2000 * samplesPerMs - 2) << "every sample plays (the fades begin and end at 0)";
        const std::vector<std::int16_t> inside(out.begin() + static_cast<std::ptrdiff_t>(first + samplesPerMs * 5),
                                               out.begin() + static_cast<std::ptrdiff_t>(last - samplesPerMs * 5));
        EXPECT_THAT(inside, Each(1000));
        EXPECT_LT(largestStep(out), 20) << "the turn fades in and out";
        EXPECT_TRUE(playback.idle());
    }
}

// The network stalls for 300 ms inside a turn: the sound fades out, stays silent, and
// fades back in once the buffer has filled again; nothing is lost and nothing clicks.
TEST(StreamedPlayback, AStallInsideATurnFadesOutAndBackInWithoutLosingSpeech)
{
    StreamedPlayback playback;
    playback.open(1.0f);
    std::vector<std::size_t> arrivals;
    for (std::size_t at = 0; at < 500; at += 37)
        arrivals.push_back(at);
    for (std::size_t at = 800; at < 1300; at += 37)
        arrivals.push_back(at);
    const auto out = playInRealTime(playback, 37, arrivals, 1000, 2000);

    std::size_t sounding = 0, silentRunsInside = 0;
    const auto [first, last] = soundingSpan(out);
    for (std::size_t i = first; i <= last; ++i) {
        if (out[i] != 0)
            ++sounding;
        else if (out[i - 1] != 0)
            ++silentRunsInside;
    }
    EXPECT_EQ(silentRunsInside, 1u) << "one break, at the stall";
    EXPECT_EQ(sounding, arrivals.size() * 37 * samplesPerMs - 4) << "all of it plays (each fade begins or ends at 0)";
    EXPECT_LT(largestStep(out), 20);
}

TEST(StreamedPlayback, TurnsPlayOneAfterAnotherAndOnlyTheOpenTurnTakesChunks)
{
    StreamedPlayback playback;
    EXPECT_TRUE(playback.idle());
    append(playback, steady(9999, 1200)); // no turn open: dropped
    playback.open(1.0f);
    EXPECT_FALSE(playback.idle());
    const auto first = steady(1000, 1200);
    const std::size_t split = 1001; // the odd byte waits for its partner
    playback.append(first.data(), split);
    playback.append(first.data() + split, first.size() - split);
    playback.open(1.0f); // finishes the first turn
    append(playback, steady(-3000, 1200));
    playback.finish();
    append(playback, steady(9999, 1200)); // after the end: dropped

    std::vector<std::int16_t> out(4000, 0);
    EXPECT_EQ(playback.read(out.data(), out.size(), 0), 2400u) << "finished turns play at once, without a buffer";
    EXPECT_TRUE(playback.idle());
    EXPECT_EQ(std::count(out.begin(), out.end(), 1000), 1200 - 2 * StreamedPlayback::fadeSamples);
    EXPECT_EQ(std::count(out.begin(), out.end(), -3000), 1200 - 2 * StreamedPlayback::fadeSamples);
    EXPECT_EQ(std::count(out.begin(), out.end(), 9999), 0);
    const auto lastOfFirst = std::find(out.rbegin(), out.rend(), 1000).base();
    EXPECT_LT(lastOfFirst, std::find(out.begin(), out.end(), -3000)) << "the second turn follows the first";
    EXPECT_EQ(playback.read(out.data(), out.size(), 0), 0u) << "nothing more, not even silence";
}

TEST(StreamedPlayback, SpeechNoOutputPlaysIsBoundedToTheNewestMinute)
{
    const std::size_t tenSeconds = 10 * StreamedPlayback::sampleRate;
    const std::size_t whole = tenSeconds - 2 * StreamedPlayback::fadeSamples; // less the fades in and out
    std::vector<std::int16_t> out(2 * StreamedPlayback::maxWaitingSamples, 0);

    StreamedPlayback manyTurns;
    for (const std::int16_t turnMark : {1001, 1002, 1003, 1004, 1005, 1006, 1007}) {
        manyTurns.open(1.0f);
        append(manyTurns, steady(turnMark, tenSeconds));
    }
    manyTurns.finish();
    EXPECT_EQ(manyTurns.read(out.data(), out.size(), 0), StreamedPlayback::maxWaitingSamples);
    EXPECT_EQ(std::count(out.begin(), out.end(), 1001), 0) << "the oldest turn went";
    for (const std::int16_t kept : {1002, 1007})
        EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), kept)), whole) << kept;

    StreamedPlayback oneLongTurn;
    oneLongTurn.open(1.0f);
    for (int i = 0; i < 7; ++i)
        append(oneLongTurn, steady(1000, tenSeconds));
    oneLongTurn.finish();
    EXPECT_EQ(oneLongTurn.read(out.data(), out.size(), 0), StreamedPlayback::maxWaitingSamples);
}
