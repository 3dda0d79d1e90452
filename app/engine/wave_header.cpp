/*
 * Cuts the leading 44 bytes from audio that carries the RIFF and WAVE marks.
 */
#include "app/engine/wave_header.h"

namespace quorlin {

QByteArray stripWaveHeader(const QByteArray& audio)
{
    constexpr qsizetype headerSize = 44;
    // The size test comes first, so sliced(8, 4) stays within the array.
    if (audio.size() > headerSize && audio.startsWith("RIFF") && audio.sliced(8, 4) == "WAVE")
        return audio.sliced(headerSize);
    return audio;
}

} // namespace quorlin
