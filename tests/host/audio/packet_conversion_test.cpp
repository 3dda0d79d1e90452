/*
 * Checks how captured packets in a device's mix format become 16-bit little-endian mono samples at
 * 16 kHz. Two helpers pack float frames into raw bytes and read converted bytes back as samples.
 * The tests feed packets to a PacketConverter, which carries its resampling position from one
 * convert call to the next, so a test that needs a known start builds a new converter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "host/audio/packet_conversion.h"

using namespace quorlin::host::audio;

namespace {

std::vector<std::uint8_t> floatFrames(const std::vector<std::pair<float, float>>& frames)
{
    // A frame is two 32-bit floats, left at offset 0 and right at offset 4, hence 8 bytes. memcpy
    // keeps the writes free of alignment rules.
    std::vector<std::uint8_t> bytes(frames.size() * 8);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::memcpy(&bytes[i * 8], &frames[i].first, 4);
        std::memcpy(&bytes[i * 8 + 4], &frames[i].second, 4);
    }
    return bytes;
}

std::vector<std::int16_t> samples(const std::vector<std::uint8_t>& chunk)
{
    std::vector<std::int16_t> out;
    // Testing i + 1 keeps an empty chunk from underflowing and leaves out a lone last byte. The
    // cast turns the joined 16 bits back into a signed value, so 0x00 0x80 reads as -32768.
    for (std::size_t i = 0; i + 1 < chunk.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(chunk[i] | (chunk[i + 1] << 8)));
    return out;
}

const MixFormat float48k{SampleKind::Float, 48000, 2, 32};

} // namespace

TEST(PacketConversion, TakesEveryThirdFrameOfA48kStereoFloatMixAsTheRoundedChannelMean)
{
    std::vector<std::pair<float, float>> frames;
    // The channels differ, so taking just one of them would fail, and their mean stays within
    // 0.55, so clamping plays no part.
    for (int i = 0; i < 480; ++i)
        frames.emplace_back(std::sin(i * 0.05f) * 0.7f, std::cos(i * 0.031f) * 0.4f);
    const auto packet = floatFrames(frames);

    PacketConverter converter(float48k);
    std::vector<std::uint8_t> chunk;
    converter.convert(packet.data(), 480, false, chunk);

    const auto out = samples(chunk);
    // 480 frames at a third of the rate give 160 samples of 2 bytes. The last one, k = 159, comes
    // from frame 479.
    ASSERT_EQ(chunk.size(), 320u);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto& [left, right] = frames[3 * k + 2]; // frames 2, 5, 8, ...
        EXPECT_EQ(out[k], std::lrintf((left + right) / 2 * 32767.0f)) << "sample " << k;
    }
    // Little-endian: low byte first.
    EXPECT_EQ(chunk[0], static_cast<std::uint8_t>(out[0] & 0xFF));
}

TEST(PacketConversion, CarriesThePhaseAcrossPacketsAt44100)
{
    const MixFormat format{SampleKind::Integer, 44100, 2, 16};
    const std::vector<std::uint8_t> packet(448 * 4, 0);

    PacketConverter steady(format);
    // 441 * 16000 is exactly 160 * 44100, so nothing is left in the accumulator and each packet
    // gives the same 160 samples.
    for (int i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> chunk;
        steady.convert(packet.data(), 441, false, chunk);
        EXPECT_EQ(chunk.size(), 320u) << "packet " << i;
    }

    // 448 frames yield 162 or 163 samples depending on where the accumulator stands.
    std::set<std::size_t> counts;
    PacketConverter carried(format);
    std::size_t total = 0;
    // One packet adds 448 * 16000 = 7168000, which is 162 samples and 23800 left over. The second
    // packet brings the rest to 47600, past 44100, and so yields 163.
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> chunk;
        carried.convert(packet.data(), 448, false, chunk);
        counts.insert(chunk.size() / 2);
        total += chunk.size() / 2;
    }
    EXPECT_EQ(counts, (std::set<std::size_t>{162, 163}));
    // The division rounds down to 3250. Starting afresh with each packet would give just 20 * 162
    // = 3240.
    EXPECT_EQ(total, 20u * 448 * 16000 / 44100); // nothing lost between packets
}

TEST(PacketConversion, ReadsEachSampleFormatAndClamps)
{
    struct Case {
        const char* name;
        MixFormat format;
        std::vector<std::uint8_t> frame; // one frame, mono
        bool silent;
        std::int16_t expected;
    };
    auto f32 = [](float v) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    const MixFormat monoFloat{SampleKind::Float, 16000, 1, 32};
    const MixFormat mono16{SampleKind::Integer, 16000, 1, 16};
    const MixFormat mono32{SampleKind::Integer, 16000, 1, 32};
    // Integers are scaled to -1..1 and then by 32767, so -32768 becomes -32767, and 16384 becomes
    // 16383.5, which rounds to the even 16384. Sample widths the converter does not read still
    // yield a sample, of value 0, so the timing holds.
    const Case cases[] = {
        {"float 1.0", monoFloat, f32(1.0f), false, 32767},
        {"float above 1", monoFloat, f32(3.5f), false, 32767},
        {"float -1.0", monoFloat, f32(-1.0f), false, -32767},
        {"float below -1", monoFloat, f32(-2.0f), false, -32767},
        {"float NaN", monoFloat, f32(std::nanf("")), false, 0},
        {"silent flag ignores content", monoFloat, f32(0.5f), true, 0},
        {"int16 -32768", mono16, {0x00, 0x80}, false, -32767},
        {"int16 16384", mono16, {0x00, 0x40}, false, 16384},
        {"int32 max", mono32, {0xFF, 0xFF, 0xFF, 0x7F}, false, 32767},
        {"int32 -2^30", mono32, {0x00, 0x00, 0x00, 0xC0}, false, -16384},
        {"24-bit integer", {SampleKind::Integer, 16000, 1, 24}, {0xFF, 0xFF, 0x7F}, false, 0},
        {"64-bit float", {SampleKind::Float, 16000, 1, 64}, std::vector<std::uint8_t>(8, 0x3F), false, 0},
    };
    for (const Case& c : cases) {
        // At 16000 Hz input one frame gives exactly one sample.
        PacketConverter converter(c.format);
        std::vector<std::uint8_t> chunk;
        converter.convert(c.frame.data(), 1, c.silent, chunk);
        ASSERT_EQ(chunk.size(), 2u) << c.name;
        EXPECT_EQ(samples(chunk)[0], c.expected) << c.name;
    }
}

TEST(PacketConversion, ReservesTheChunkOnce)
{
    const std::vector<std::uint8_t> packet(441 * 4, 0);
    PacketConverter converter({SampleKind::Integer, 44100, 2, 16});
    std::vector<std::uint8_t> chunk;
    converter.convert(packet.data(), 441, false, chunk);
    // Room for 160 samples of 2 bytes plus 16 spare bytes makes 336. Growth by repeated push_back
    // would normally end at another capacity.
    EXPECT_EQ(chunk.capacity(), 441u * 16000 / 44100 * 2 + 16);
}
