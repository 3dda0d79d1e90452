/*
 * Writes a fixed 44-byte WAV header followed by volume-scaled samples, and finds those samples
 * again in such a clip. Numbers are stored byte by byte, lowest first, whatever the machine's own
 * byte order. Reading back relies on the same fixed offsets and returns a pointer into the clip,
 * not a copy, so the clip must outlive the result unchanged.
 */
#include "host/audio/wav_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorlin::host::audio {

namespace {

void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<std::uint8_t> buildWavClip(const std::vector<std::uint8_t>& pcm, float volume, std::int32_t sampleRate)
{
    const auto length = static_cast<std::uint32_t>(pcm.size());
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::vector<std::uint8_t> clip(wavHeaderSize + pcm.size());
    std::uint8_t* h = clip.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // data.
    put32(h + 4, length + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, 1);
    put32(h + 24, rate);
    // Bytes per second, at two bytes per mono sample: 24000 Hz gives 48000.
    put32(h + 28, rate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, length);

    std::uint8_t* out = h + wavHeaderSize;
    if (!pcm.empty())
        std::memcpy(out, pcm.data(), pcm.size());
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(out[i] | (out[i + 1] << 8)));
        // Clamping comes before narrowing, which would wrap: 30000 at volume 1.5 is 45000 and
        // becomes 32767.
        const long scaled = std::clamp(std::lrintf(static_cast<float>(sample) * volume), -32768L, 32767L);
        put16(out + i, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)));
    }
    return clip;
}

std::optional<ClipPcm> clipPcm(const std::vector<std::uint8_t>& clip)
{
    if (clip.size() < wavHeaderSize || std::memcmp(clip.data(), "RIFF", 4) != 0
        || std::memcmp(clip.data() + 36, "data", 4) != 0)
        return std::nullopt;
    const std::uint32_t length = get32(clip.data() + 40);
    // The size check above keeps this subtraction from wrapping. Bytes after the data are accepted
    // and ignored.
    if (length > clip.size() - wavHeaderSize)
        return std::nullopt;
    ClipPcm result;
    result.sampleRate = static_cast<std::int32_t>(get32(clip.data() + 24));
    result.data = clip.data() + wavHeaderSize;
    result.size = length;
    return result;
}

} // namespace quorlin::host::audio
