#pragma once

// Signed 16-bit little-endian mono PCM: the test tones the fake cloud speaks and the
// loudness of what it hears.

#include <QByteArray>

namespace quorlin::fakecloud {

// A sine tone at half of full scale with 10 ms fades at both ends.
QByteArray sineTone(double hz, double seconds, int sampleRate);

// PCM behind a 44-byte RIFF/WAVE header.
QByteArray waveFile(const QByteArray& pcm, int sampleRate);

// Root mean square over the samples (a trailing odd byte is ignored); 0 for no samples.
double rms(const QByteArray& pcm);

} // namespace quorlin::fakecloud
