#pragma once

// Measurements on captured audio: 16-bit signed little-endian mono PCM at 16 kHz.

#include <QByteArrayView>
#include <QString>

namespace quorlin {

// A chunk whose RMS is above this holds speech (quiet rooms and codec noise stay below).
inline constexpr double speechLoudness = 260.0;

// Root mean square of the chunk's samples; a trailing odd byte is ignored and a chunk
// of fewer than two bytes gives 0.
double rms(QByteArrayView pcm);

// "MALE" or "FEMALE" from a pitch estimate by autocorrelation over 75 ms of voice: the
// loudest span of the first second after the audio first gets louder than speechLoudness
// (the start when it never does). A best lag of 98 samples or more (below 165 Hz) is a
// male voice. Fewer than 200 samples give "FEMALE".
QString estimateGender(QByteArrayView pcm);

} // namespace quorlin
