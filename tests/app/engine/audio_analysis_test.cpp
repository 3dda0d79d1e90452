/*
 * Feeds generated sound to the loudness, gender and pitch estimates, and short byte strings to the
 * WAVE header removal. The signals are built sample by sample as 16-bit little-endian PCM, so the
 * expected frequency and loudness are known beforehand. Gender and pitch are tested apart because
 * they answer differently when unsure: the gender estimate falls back to FEMALE, while the pitch
 * estimate returns no value.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include "app/engine/audio_analysis.h"
#include "app/engine/wave_header.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

// Samples of the captured audio's rate: a rate's worth lasts a second.
constexpr int rate = channel::audioSampleRate;

// Writes each sample low byte first in two's complement: -260 is 0xFEFC and becomes FC FE. Values
// must fit in 16 bits, as higher bits are dropped.
QByteArray pcm(const std::vector<int>& samples)
{
    QByteArray bytes;
    for (const int s : samples) {
        bytes.append(static_cast<char>(s & 0xFF));
        bytes.append(static_cast<char>((s >> 8) & 0xFF));
    }
    return bytes;
}

QByteArray tone(double hertz, int samples, double amplitude = 8000)
{
    std::vector<int> values;
    for (int i = 0; i < samples; ++i)
        values.push_back(
            static_cast<int>(amplitude * std::sin(2 * std::numbers::pi * hertz * i / static_cast<double>(rate))));
    return pcm(values);
}

TEST(RmsTest, SignedSamplesAndTheTrailingByte)
{
    EXPECT_EQ(rms(QByteArray()), 0.0);
    EXPECT_EQ(rms(QByteArray(1, '\x7F')), 0.0);
    EXPECT_EQ(rms(pcm({260, -260, 260})), 260.0);
    // The lowest sample has no positive counterpart in 16 bits, so its magnitude must be worked
    // out in a wider type.
    EXPECT_EQ(rms(pcm({-32768})), 32768.0);
    // (9 + 16) / 2 = 12.5: the stray byte adds neither to the sum nor to the number of samples.
    EXPECT_EQ(rms(pcm({3, 4}) + QByteArray(1, '\x7F')), std::sqrt(12.5)) << "the odd last byte is ignored";
}

TEST(EstimateGenderTest, LowPitchIsMaleAndShortAudioIsFemale)
{
    EXPECT_EQ(estimateGender(tone(110, rate)), "MALE");
    EXPECT_EQ(estimateGender(tone(120, 4000)), "MALE");
    EXPECT_EQ(estimateGender(tone(200, rate)), "FEMALE");
    // Above the searched lags' 266 Hz the best lag is two or three periods long.
    for (const double high : {280.0, 300.0, 340.0, 390.0})
        EXPECT_EQ(estimateGender(tone(high, rate)), "FEMALE") << high << " Hz";
    // A man's voice whose second harmonic is the loudest still correlates clearly worse at
    // half its period.
    std::vector<int> deep;
    for (int i = 0; i < rate; ++i) {
        // At half the 145 Hz period the fundamental is inverted while the harmonic repeats, so the
        // correlation there is (16 - 4) / (16 + 4) = 0.6 against 1 at the full period.
        const double t = 2 * std::numbers::pi * 145.0 * i / static_cast<double>(rate);
        deep.push_back(static_cast<int>(2000 * std::sin(t) + 4000 * std::sin(2 * t)));
    }
    EXPECT_EQ(estimateGender(pcm(deep)), "MALE");
    // A 100 Hz tone would be MALE if it were long enough, so this answer comes from the length
    // alone.
    EXPECT_EQ(estimateGender(tone(100, 199)), "FEMALE") << "fewer than 200 samples";
    EXPECT_EQ(estimateGender(pcm(std::vector<int>(400, 0))), "FEMALE") << "silence keeps the first lag, 60";
}

TEST(EstimatePitchTest, TonesAreMeasuredAndSilenceOrNoiseHaveNoPitch)
{
    // 300 Hz lies above the gender estimate's range; the harmonic-rich 110 Hz wave must not
    // come out an octave off.
    QByteArray rich;
    for (int i = 0; i < 2 * rate; ++i) {
        const double t = 2 * std::numbers::pi * 110.0 * i / static_cast<double>(rate);
        rich.append(pcm({static_cast<int>(4000 * std::sin(t) + 3000 * std::sin(2 * t) + 2000 * std::sin(3 * t))}));
    }
    const std::pair<QByteArray, double> measured[] = {
        {tone(85, 2 * rate), 85},
        {tone(150, 2 * rate), 150},
        {tone(220, 2 * rate), 220},
        {tone(300, 2 * rate), 300},
        {QByteArray(channel::pcmBytes(500ms, rate), '\0') + tone(120, rate), 120},
        {rich, 110}};
    for (const auto& [audio, hertz] : measured) {
        SCOPED_TRACE(hertz);
        const auto pitch = estimatePitchHz(audio);
        ASSERT_TRUE(pitch.has_value());
        // The tolerance is relative, 1.7 Hz at 85 Hz; an octave error would be off by half or
        // double.
        EXPECT_NEAR(*pitch, hertz, hertz * 0.02);
    }

    std::vector<int> noise;
    // A fixed seed gives the same noise on every run. The samples span -8000 to 7999, loud enough
    // that quietness is not what denies them a pitch.
    unsigned state = 1;
    for (int i = 0; i < 2 * rate; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<int>((state >> 16) % 16000) - 8000);
    }
    EXPECT_FALSE(estimatePitchHz(pcm(noise)).has_value()) << "noise is not periodic";
    // A sine of amplitude 200 has an rms of about 141.
    EXPECT_FALSE(estimatePitchHz(tone(150, 2 * rate, 200)).has_value()) << "below the speech loudness";
    EXPECT_FALSE(estimatePitchHz(tone(150, 1500)).has_value()) << "fewer than five frames";
    EXPECT_FALSE(estimatePitchHz(QByteArray()).has_value());
}

TEST(StripWaveHeaderTest, OnlyARiffWaveFileLongerThanItsHeaderLosesIt)
{
    QByteArray header = "RIFF" + QByteArray(4, '\0') + "WAVE" + QByteArray(32, '\0');
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(stripWaveHeader(header), header);
    EXPECT_EQ(stripWaveHeader(header + "ab"), "ab");
    // One changed letter in the first tag is enough to keep all 46 bytes.
    QByteArray raw = "RIFX" + header.sliced(4) + "ab";
    EXPECT_EQ(stripWaveHeader(raw), raw);
    EXPECT_EQ(stripWaveHeader("ab"), "ab");
}

} // namespace
} // namespace quorlin
