#pragma once

// Measurements on captured audio: 16-bit signed little-endian mono PCM at 16 kHz.

#include <optional>

#include <QByteArrayView>
#include <QString>

namespace quorlin {

// Speakers below this pitch are taken for men.
inline constexpr double lowestFemalePitchHz = 165.0;

// A chunk whose RMS is above this holds speech (quiet rooms and codec noise stay below).
inline constexpr double speechLoudness = 260.0;

// Root mean square of the chunk's samples; a trailing odd byte is ignored and a chunk
// of fewer than two bytes gives 0.
double rms(QByteArrayView pcm);

// "MALE" or "FEMALE" from a pitch estimate by autocorrelation over 75 ms of voice: the
// loudest span of the first second after the audio first gets louder than speechLoudness
// (the start when it never does), over the even lags from 60 to 240 samples. A half or a
// third of the best lag (down to 40 samples) that correlates nearly as well replaces it, so
// that a period's multiple is not taken for the period. A lag of 98 samples or more (below
// lowestFemalePitchHz) is a male voice. Fewer than 200 samples give "FEMALE".
QString estimateGender(QByteArrayView pcm);

// The speaker's fundamental frequency in Hz: the median of the pitch of every voiced
// 40 ms frame (louder than speechLoudness and clearly periodic between 70 and 400 Hz)
// in the first six seconds. One frame's pitch wanders with intonation; the median over
// the run stays close for one person from utterance to utterance. None when fewer than
// five frames are voiced.
std::optional<double> estimatePitchHz(QByteArrayView pcm);

} // namespace quorlin
