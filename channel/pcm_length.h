#pragma once

// How long audio on the channels lasts, and how many bytes a length takes. Audio there is
// always 16-bit mono PCM; its rate is one of those in contract.h (the captured audio's,
// the dub's). Lengths are whole milliseconds: rounded down, or to the nearest one where
// the name says so.

#include <chrono>
#include <cmath>
#include <cstdint>

#include "channel/contract.h"

namespace quorlin::channel {

inline constexpr std::int64_t pcmBytesPerFrame = 2;

constexpr std::int64_t pcmFrames(std::int64_t bytes)
{
    return bytes / pcmBytesPerFrame;
}

// The frames of `length` at `sampleRate`.
constexpr std::int64_t pcmFrames(std::chrono::milliseconds length, std::int32_t sampleRate)
{
    return length.count() * sampleRate / 1000;
}

// The bytes of `length` at `sampleRate`, in whole frames.
constexpr std::int64_t pcmBytes(std::chrono::milliseconds length, std::int32_t sampleRate)
{
    return pcmFrames(length, sampleRate) * pcmBytesPerFrame;
}

constexpr double pcmSeconds(std::int64_t bytes, std::int32_t sampleRate)
{
    return static_cast<double>(bytes) / static_cast<double>(sampleRate * pcmBytesPerFrame);
}

constexpr std::chrono::milliseconds pcmDuration(std::int64_t bytes, std::int32_t sampleRate)
{
    return std::chrono::milliseconds(bytes * 1000 / (sampleRate * pcmBytesPerFrame));
}

// Halves away from zero.
inline std::chrono::milliseconds pcmDurationRounded(std::int64_t bytes, std::int32_t sampleRate)
{
    return std::chrono::milliseconds(
        std::llround(static_cast<double>(bytes) * 1000.0 / static_cast<double>(sampleRate * pcmBytesPerFrame)));
}

} // namespace quorlin::channel
