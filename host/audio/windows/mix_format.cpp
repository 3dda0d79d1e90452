/*
 * Reduces a Windows wave format to sample kind, rate, channel count and sample size, taking the
 * kind from the tag or, for extensible formats, from the sub-format.
 */
#include "host/audio/windows/mix_format.h"

#include <ks.h>
#include <ksmedia.h>

namespace quorlin::host::audio::windows {

std::optional<MixFormat> classifyMixFormat(const WAVEFORMATEX& format)
{
    std::optional<SampleKind> kind;
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        kind = SampleKind::Float;
    else if (format.wFormatTag == WAVE_FORMAT_PCM)
        kind = SampleKind::Integer;
    else if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        // The cast is valid only with the 22 extra bytes checked above; a shorter extensible
        // format leaves the kind unset.
        const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format);
        if (IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT))
            kind = SampleKind::Float;
        else if (IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
            kind = SampleKind::Integer;
    }
    if (!kind || format.nSamplesPerSec == 0 || format.wBitsPerSample == 0)
        return std::nullopt;
    return MixFormat{*kind, format.nSamplesPerSec, format.nChannels, format.wBitsPerSample};
}

} // namespace quorlin::host::audio::windows
