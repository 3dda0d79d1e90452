#pragma once

#include <QByteArray>

namespace quorlin {

// Speech played faster without a change of pitch (SoundTouch's time stretch), for a dub
// that has fallen behind. `pcm` is 16-bit little-endian mono at `sampleRate`; the result
// holds round(samples / tempo) samples and fades in and out over a few milliseconds, so
// that clips played back to back join without a click. A tempo of 1 or less, or fewer
// than two samples, gives `pcm` back unchanged.
QByteArray stretchTempo(const QByteArray& pcm, int sampleRate, double tempo);

} // namespace quorlin
