#include "app/engine/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace quorlin {

namespace {

using namespace std::chrono_literals;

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
    constexpr qsizetype searched = channel::pcmFrames(1s, channel::audioSampleRate);
    const qsizetype samples = channel::pcmFrames(pcm.size());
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

// The pitch of one frame of `frame` samples starting at `start`, or none when the frame
// is not clearly periodic. The shortest lag whose normalised correlation comes near the
// best one is taken: a period's multiples correlate about as well and would halve the
// pitch.
std::optional<double> framePitchHz(const std::vector<double>& samples, std::size_t start, std::size_t frame)
{
    constexpr std::size_t shortestLag = 40; // 400 Hz
    constexpr std::size_t longestLag = 228; // 70 Hz
    constexpr double periodic = 0.6;
    // Every other sample is enough for the sums and halves the cost on the main thread.
    double head = 0.0;
    for (std::size_t i = start; i < start + frame; i += 2)
        head += samples[i] * samples[i];
    std::vector<double> correlation(longestLag + 1, 0.0);
    double best = 0.0;
    for (std::size_t lag = shortestLag; lag <= longestLag; ++lag) {
        double product = 0.0;
        double tail = 0.0;
        for (std::size_t i = start; i < start + frame; i += 2) {
            product += samples[i] * samples[i + lag];
            tail += samples[i + lag] * samples[i + lag];
        }
        correlation[lag] = head > 0.0 && tail > 0.0 ? product / std::sqrt(head * tail) : 0.0;
        best = std::max(best, correlation[lag]);
    }
    if (best < periodic)
        return std::nullopt;
    for (std::size_t lag = shortestLag + 1; lag < longestLag; ++lag) {
        const double r = correlation[lag];
        if (r >= 0.9 * best && r >= correlation[lag - 1] && r >= correlation[lag + 1])
            return channel::audioSampleRate / static_cast<double>(lag);
    }
    return std::nullopt;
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
    constexpr qsizetype maxSamples = channel::pcmFrames(1s, channel::audioSampleRate);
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

    const auto scoreAt = [&](int lag) {
        const qsizetype limit = std::min<qsizetype>(n - lag, maxProductSpan);
        double score = 0.0;
        for (qsizetype j = 0; j < limit; j += 2)
            score += samples[static_cast<std::size_t>(j)] * samples[static_cast<std::size_t>(j + lag)];
        return score;
    };
    int bestLag = 100;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int lag = 60; lag <= 240; lag += 2) {
        const double score = scoreAt(lag);
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    // A period's multiples correlate about as well as the period itself, and the search
    // takes whichever of them comes out ahead: a woman's voice would read as a man's. A
    // half or a third of the best lag that correlates nearly as well is the voice's own
    // period, down to 40 samples (400 Hz), below the searched lags' 266 Hz.
    for (bool shortened = true; shortened && bestScore > 0.0;) {
        shortened = false;
        for (const int parts : {2, 3}) {
            const int shorter = (bestLag + parts / 2) / parts;
            if (shorter >= 40 && scoreAt(shorter) >= 0.9 * bestScore) {
                bestLag = shorter;
                shortened = true;
                break;
            }
        }
    }
    const double pitch = static_cast<double>(channel::audioSampleRate) / bestLag;
    return pitch < lowestFemalePitchHz ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
}

std::optional<double> estimatePitchHz(QByteArrayView pcm)
{
    constexpr auto frame = static_cast<std::size_t>(channel::pcmFrames(40ms, channel::audioSampleRate));
    constexpr auto step = static_cast<std::size_t>(channel::pcmFrames(20ms, channel::audioSampleRate));
    constexpr std::size_t reach = 228; // the longest lag looks this far past a frame
    constexpr qsizetype searched = channel::pcmFrames(6s, channel::audioSampleRate);
    constexpr std::size_t fewestVoiced = 5;
    const qsizetype n = std::min(pcm.size() / 2, searched);
    std::vector<double> samples(static_cast<std::size_t>(std::max<qsizetype>(n, 0)));
    for (qsizetype i = 0; i < n; ++i)
        samples[static_cast<std::size_t>(i)] = sampleAt(pcm, i);

    std::vector<double> pitches;
    for (std::size_t start = 0; start + frame + reach <= samples.size(); start += step) {
        if (rms(pcm.sliced(static_cast<qsizetype>(start) * 2, static_cast<qsizetype>(frame) * 2)) <= speechLoudness)
            continue;
        if (const auto pitch = framePitchHz(samples, start, frame))
            pitches.push_back(*pitch);
    }
    if (pitches.size() < fewestVoiced)
        return std::nullopt;
    const auto middle = pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2);
    std::nth_element(pitches.begin(), middle, pitches.end());
    return *middle;
}

} // namespace quorlin
