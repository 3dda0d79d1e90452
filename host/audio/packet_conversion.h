#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel/contract.h"

namespace quorlin::host::audio {

// Captured audio leaves the host as signed 16-bit little-endian mono at this rate.
inline constexpr std::uint32_t captureOutputRate = channel::audioSampleRate;

enum class SampleKind { Float, Integer };

// The sample format of the audio engine's mix, as the capture stream delivers it.
// Samples of all channels of one frame are interleaved.
struct MixFormat {
    SampleKind kind = SampleKind::Float;
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;

    std::size_t bytesPerFrame() const;
    friend bool operator==(const MixFormat&, const MixFormat&) = default;
};

// Turns packets of the mix into 16 kHz mono 16-bit PCM: every frame at which the phase
// accumulator crosses the mix rate yields the mean of its channels, without filtering.
// The accumulator carries over from packet to packet, so one converter serves one
// capture stream from its start to its end.
class PacketConverter {
public:
    explicit PacketConverter(const MixFormat& format) : format_(format) {}

    // Appends the samples that `frames` frames at `data` yield to `chunk`, reserving the
    // chunk's room once. A silent packet yields zeros whatever `data` holds (it may be null).
    void convert(const std::uint8_t* data, std::size_t frames, bool silent, std::vector<std::uint8_t>& chunk);

    // The room one packet of `frames` frames needs in a chunk.
    std::size_t chunkCapacity(std::size_t frames) const;

private:
    float frameMean(const std::uint8_t* frame) const;

    MixFormat format_;
    std::uint64_t decimationPhase_ = 0;
};

} // namespace quorlin::host::audio
