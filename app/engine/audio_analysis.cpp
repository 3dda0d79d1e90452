#include "app/engine/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorlin {

namespace {

inline std::int16_t sampleAt(QByteArrayView pcm, qsizetype index)
{
    const auto low = static_cast<std::uint8_t>(pcm[2 * index]);
    const auto high = static_cast<std::uint8_t>(pcm[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// Where the products of the estimate start (in samples): the loudest 75 ms span, in
// 20 ms steps, of the first second after the audio first gets louder than speech. Voiced
// sounds are the loudest; the quiet margin before the first word and a leading consonant
// have no pitch. 0 when nothing is loud.
qsizetype pitchSpanStart(QByteArrayView pcm, qsizetype span)
{
    constexpr qsizetype step = 320;
    constexpr qsizetype searched = 16000;
    const qsizetype samples = pcm.size() / 2;
    qsizetype onset = 0;
    while (onset + step <= samples && rms(pcm.sliced(onset * 2, step * 2)) <= speechLoudness)
        onset += step;
    if (onset + step > samples)
        return 0;
    qsizetype best = onset;
    double bestLoudness = -1.0;
    for (qsizetype start = onset; start < onset + searched && start + span <= samples; start += step) {
        const double loudness = rms(pcm.sliced(start * 2, span * 2));
        if (loudness > bestLoudness) {
            bestLoudness = loudness;
            best = start;
        }
    }
    return best;
}

} // namespace

double rms(QByteArrayView pcm)
{
    const qsizetype samples = pcm.size() / 2;
    if (samples == 0)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double s = sampleAt(pcm, i);
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(samples));
}

QString estimateGender(QByteArrayView pcm)
{
    constexpr qsizetype maxSamples = 16000;
    constexpr qsizetype minSamples = 200;
    constexpr qsizetype maxProductSpan = 1200;
    // The products span only 75 ms: at the very start of a speaker's audio they would
    // measure the quiet margin before the first word, which always comes out "FEMALE".
    pcm = pcm.sliced(pitchSpanStart(pcm, maxProductSpan) * 2);
    const qsizetype n = std::min(pcm.size() / 2, maxSamples);
    if (n < minSamples)
        return QStringLiteral("FEMALE");

    std::vector<double> samples(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(i)] = sampleAt(pcm, i);

    int bestLag = 100;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int lag = 60; lag <= 240; lag += 2) {
        const qsizetype limit = std::min<qsizetype>(n - lag, maxProductSpan);
        double score = 0.0;
        for (qsizetype j = 0; j < limit; j += 2)
            score += samples[static_cast<std::size_t>(j)] * samples[static_cast<std::size_t>(j + lag)];
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    const double pitch = 16000.0 / bestLag;
    return pitch < 165.0 ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
}

} // namespace quorlin
