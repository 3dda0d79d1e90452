#pragma once

#include <windows.h>

#include <mmreg.h>

#include <optional>

#include "host/audio/packet_conversion.h"

namespace quorlin::host::audio::windows {

// The audio engine's mix format as the packet conversion reads it: 32-bit float
// (WAVE_FORMAT_IEEE_FLOAT, or extensible with the float sub-format) or integer PCM
// (WAVE_FORMAT_PCM, or extensible with the PCM sub-format). Nothing for any other tag or
// sub-format, or a format without rate or sample size: capture then yields silence.
std::optional<MixFormat> classifyMixFormat(const WAVEFORMATEX& format);

} // namespace quorlin::host::audio::windows
