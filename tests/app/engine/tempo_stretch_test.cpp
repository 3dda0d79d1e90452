// The time stretch a dub that fell behind is played with: shorter by the tempo, same pitch,
// and ends that join the next clip without a click.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "app/engine/tempo_stretch.h"
#include "channel/contract.h"

namespace quorlin {
namespace {

constexpr int rate = channel::platform::PlayPcm::dubSampleRate;

// A tone of `hz` at full scale over its whole length: its ends are not silent.
QByteArray tone(double hz, double seconds)
{
    const auto samples = static_cast<qsizetype>(seconds * rate);
    QByteArray pcm(samples * 2, '\0');
    for (qsizetype i = 0; i < samples; ++i) {
        const auto s = static_cast<qint16>(
            std::lrint(20000 * std::sin(2 * std::numbers::pi * hz * (i + 0.25 * rate / hz) / rate)));
        pcm[2 * i] = static_cast<char>(s & 0xFF);
        pcm[2 * i + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
    return pcm;
}

qint16 sampleAt(const QByteArray& pcm, qsizetype i)
{
    return static_cast<qint16>(static_cast<unsigned char>(pcm[2 * i])
                               | (static_cast<unsigned char>(pcm[2 * i + 1]) << 8));
}

// Upward zero crossings a second in the middle half of the clip: the tone's pitch.
double pitchOf(const QByteArray& pcm)
{
    const qsizetype samples = pcm.size() / 2;
    int crossings = 0;
    for (qsizetype i = samples / 4 + 1; i < 3 * samples / 4; ++i)
        if (sampleAt(pcm, i - 1) < 0 && sampleAt(pcm, i) >= 0)
            ++crossings;
    return crossings / (static_cast<double>(samples / 2) / rate);
}

TEST(TempoStretch, PlaysFasterAtTheSamePitchAndJoinsWithoutClicks)
{
    const QByteArray clip = tone(220, 2.0);
    for (const double tempo : {1.05, 1.15, 1.25}) {
        const QByteArray fast = stretchTempo(clip, rate, tempo);
        const double wanted = clip.size() / tempo;
        EXPECT_NEAR(fast.size(), wanted, 0.02 * wanted) << tempo;
        EXPECT_NEAR(pitchOf(fast), 220.0, 220.0 * 0.02) << tempo;
        // Two clips back to back, as the host plays them: no jump between neighbouring
        // samples, at the join or inside, beyond the tone's own steepest step.
        const QByteArray joined = fast + fast;
        int steepest = 0;
        for (qsizetype i = 1; i < joined.size() / 2; ++i)
            steepest = std::max(steepest, std::abs(sampleAt(joined, i) - sampleAt(joined, i - 1)));
        EXPECT_LT(steepest, 1400) << tempo; // 20000 * 2π * 220 / 24000 ≈ 1152
    }
}

TEST(TempoStretch, ATempoOfOneOrLessOrTooLittleAudioIsLeftAlone)
{
    const QByteArray clip = tone(220, 0.1);
    EXPECT_EQ(stretchTempo(clip, rate, 1.0), clip);
    EXPECT_EQ(stretchTempo(clip, rate, 0.8), clip);
    EXPECT_EQ(stretchTempo(QByteArray(3, '\x01'), rate, 1.25), QByteArray(3, '\x01'));
}

} // namespace
} // namespace quorlin
