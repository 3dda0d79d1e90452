#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorlin::host::audio {

inline constexpr std::size_t wavHeaderSize = 44;

// A complete in-memory WAV file (PCM, mono, 16 bits) holding `pcm` with every whole
// 16-bit little-endian sample multiplied by `volume`, rounded and clamped. A trailing
// odd byte is copied unchanged and counted in the data length.
std::vector<std::uint8_t> buildWavClip(const std::vector<std::uint8_t>& pcm, float volume, std::int32_t sampleRate);

// The PCM part of a clip made by buildWavClip.
struct ClipPcm {
    std::int32_t sampleRate = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Reads back a clip of buildWavClip's layout; nullopt when it is not one.
std::optional<ClipPcm> clipPcm(const std::vector<std::uint8_t>& clip);

} // namespace quorlin::host::audio
