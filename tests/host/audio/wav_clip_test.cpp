/*
 * Checks that buildWavClip puts a 44-byte WAV header before 16-bit mono samples scaled by a
 * volume, and that clipPcm finds the sample data again. The tests read header fields at their
 * fixed offsets with two little-endian helpers. Clips that are cut short or claim too much data
 * must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/audio/wav_clip.h"

using namespace quorlin::host::audio;

namespace {

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could run into
    // the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

} // namespace

TEST(WavClip, WritesTheHeaderAndKeepsATrailingOddByte)
{
    // One sample of 1000 at half volume, then a lone byte.
    const std::vector<std::uint8_t> pcm{0xE8, 0x03, 0xAB};
    const auto clip = buildWavClip(pcm, 0.5f, 24000);

    // 44 header bytes and 3 data bytes.
    ASSERT_EQ(clip.size(), 47u);
    EXPECT_EQ(std::memcmp(clip.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own 8-byte preamble, so it is the data size plus 36.
    EXPECT_EQ(get32(clip, 4), 3u + 36);
    EXPECT_EQ(std::memcmp(clip.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(get32(clip, 16), 16u);
    EXPECT_EQ(get16(clip, 20), 1u);
    EXPECT_EQ(get16(clip, 22), 1u);
    EXPECT_EQ(get32(clip, 24), 24000u);
    // Bytes per second: 24000 samples of 2 bytes.
    EXPECT_EQ(get32(clip, 28), 48000u);
    EXPECT_EQ(get16(clip, 32), 2u);
    EXPECT_EQ(get16(clip, 34), 16u);
    EXPECT_EQ(std::memcmp(clip.data() + 36, "data", 4), 0);
    EXPECT_EQ(get32(clip, 40), 3u);
    EXPECT_EQ(static_cast<std::int16_t>(get16(clip, 44)), 500);
    // Half a sample cannot be scaled, so the byte passes through unchanged and still counts in the
    // data size.
    EXPECT_EQ(clip[46], 0xAB);

    const auto pcmPart = clipPcm(clip);
    ASSERT_TRUE(pcmPart);
    EXPECT_EQ(pcmPart->sampleRate, 24000);
    EXPECT_EQ(pcmPart->size, 3u);
}

TEST(WavClip, ScalesSamples)
{
    struct Case {
        std::int16_t sample;
        float volume;
        std::int16_t expected;
    };
    // Full volume keeps -32768 as it is. At half volume -3 gives -1.5 and 3 gives 1.5, which go to
    // -2 and 2.
    const Case cases[] = {
        {-32768, 1.0f, -32768}, {-32768, 0.5f, -16384}, {32767, 1.0f, 32767},
        {12345, 0.0f, 0},       {-3, 0.5f, -2},         {3, 0.5f, 2}, // halves round to even
    };
    for (const Case& c : cases) {
        // Going through unsigned makes the split into bytes plain for negative samples: -3 is
        // 0xFFFD, stored as 0xFD, 0xFF.
        const auto bits = static_cast<std::uint16_t>(c.sample);
        const auto clip = buildWavClip({static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)},
                                       c.volume, 16000);
        EXPECT_EQ(static_cast<std::int16_t>(get16(clip, 44)), c.expected) << c.sample << " at " << c.volume;
    }
}

TEST(WavClip, VolumeZeroGivesSilenceOfFullLength)
{
    const std::vector<std::uint8_t> pcm(4800, 0x5A);
    const auto clip = buildWavClip(pcm, 0.0f, 24000);
    // Muting keeps the length, so the clip still lasts its 100 ms.
    ASSERT_EQ(clip.size(), 44u + 4800);
    EXPECT_EQ(get32(clip, 40), 4800u);
    EXPECT_TRUE(std::all_of(clip.begin() + 44, clip.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(WavClip, RefusesToReadWhatIsNotAClip)
{
    auto clip = buildWavClip({1, 2, 3, 4}, 1.0f, 8000);
    // This is the low byte of the data size, which was 4; reading 200 bytes would run past the
    // end.
    clip[40] = 200; // says more data than there is
    EXPECT_FALSE(clipPcm(clip));
    // The right opening letters are not enough when the rest of the header is absent.
    EXPECT_FALSE(clipPcm({'R', 'I', 'F', 'F'}));
}
