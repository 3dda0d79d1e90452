/*
 * Converts interleaved packets of the mix to mono 16-bit PCM at the capture rate. For each frame,
 * convert advances a phase accumulator that decides whether the frame yields a sample; only then
 * does frameMean read the frame and average its channels, using the byte readers. The accumulator
 * is the only state that changes between packets, so packets must be converted in stream order.
 */
#include "host/audio/packet_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorlin::host::audio {

namespace {

// Reads little-endian values whatever the alignment of the packet.
std::int16_t readInt16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t readInt32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
                               | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

float readFloat32(const std::uint8_t* p)
{
    const std::int32_t bits = readInt32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::size_t MixFormat::bytesPerFrame() const
{
    // A channel count of 0 counts as 1, as in frameMean, so both agree on the frame size. Two
    // channels of 32 bits make 8 bytes.
    return static_cast<std::size_t>(channels == 0 ? 1 : channels) * (bitsPerSample / 8);
}

std::size_t PacketConverter::chunkCapacity(std::size_t frames) const
{
    // With a rate of 0 the phase test passes for every frame, so each yields one sample of 2
    // bytes.
    if (format_.sampleRate == 0)
        return frames * 2 + 16;
    // 480 frames at 48000 Hz need 160 samples, so 336 bytes. The extra 16 cover the sample that
    // carried-over phase can add to the rounded-down quotient.
    return frames * captureOutputRate / format_.sampleRate * 2 + 16;
}

float PacketConverter::frameMean(const std::uint8_t* frame) const
{
    const unsigned channels = format_.channels == 0 ? 1u : format_.channels;
    const std::size_t sampleBytes = format_.bitsPerSample / 8;
    float sum = 0.0f;
    if (format_.kind == SampleKind::Float && format_.bitsPerSample == 32) {
        for (unsigned c = 0; c < channels; ++c)
            sum += readFloat32(frame + c * sampleBytes);
    } else if (format_.kind == SampleKind::Integer && format_.bitsPerSample == 16) {
        // Dividing by 32768 maps -32768 to exactly -1.0 and keeps 32767 just below 1.0.
        for (unsigned c = 0; c < channels; ++c)
            sum += static_cast<float>(readInt16(frame + c * sampleBytes)) * (1.0f / 32768.0f);
    } else if (format_.kind == SampleKind::Integer && format_.bitsPerSample == 32) {
        for (unsigned c = 0; c < channels; ++c)
            sum += static_cast<float>(readInt32(frame + c * sampleBytes)) * (1.0f / 2147483648.0f);
    } else {
        return 0.0f; // formats without a reader give silence
    }
    return sum / static_cast<float>(channels);
}

void PacketConverter::convert(const std::uint8_t* data, std::size_t frames, bool silent,
                              std::vector<std::uint8_t>& chunk)
{
    chunk.reserve(chunk.size() + chunkCapacity(frames));
    const std::size_t frameBytes = format_.bytesPerFrame();
    for (std::size_t i = 0; i < frames; ++i) {
        // At 48000 Hz the phase goes 16000, 32000, 48000, so every third frame yields a sample and
        // the phase returns to 0. Silent frames advance it too, which keeps the output's length
        // true to time.
        decimationPhase_ += captureOutputRate;
        if (decimationPhase_ < format_.sampleRate)
            continue;
        decimationPhase_ -= format_.sampleRate;
        float value = 0.0f;
        if (!silent && data)
            value = frameMean(data + i * frameBytes);
        // clamp would let a NaN through, and its conversion to an integer has no defined value.
        if (std::isnan(value))
            value = 0.0f;
        value = std::clamp(value, -1.0f, 1.0f);
        const auto sample = static_cast<std::int16_t>(std::lrintf(value * 32767.0f));
        const auto bits = static_cast<std::uint16_t>(sample);
        chunk.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        chunk.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
}

} // namespace quorlin::host::audio
