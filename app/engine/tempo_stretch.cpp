#include "app/engine/tempo_stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <soundtouch/SoundTouch.h>

namespace quorlin {

namespace {

constexpr int fadeMs = 4;

// SoundTouch's settings for speech: shorter sequences than its defaults for music.
constexpr int sequenceMs = 40;
constexpr int seekWindowMs = 15;
constexpr int overlapMs = 8;

// Ramps the first and last few milliseconds from and to silence.
void fadeEnds(std::vector<float>& samples, int sampleRate)
{
    const std::size_t fade =
        std::min<std::size_t>(samples.size() / 2, static_cast<std::size_t>(sampleRate * fadeMs / 1000));
    for (std::size_t i = 0; i < fade; ++i) {
        const float gain = static_cast<float>(i) / static_cast<float>(fade);
        samples[i] *= gain;
        samples[samples.size() - 1 - i] *= gain;
    }
}

} // namespace

QByteArray stretchTempo(const QByteArray& pcm, int sampleRate, double tempo)
{
    const qsizetype samples = pcm.size() / 2;
    if (tempo <= 1.0 || samples < 2 || sampleRate <= 0)
        return pcm;

    std::vector<float> input(static_cast<std::size_t>(samples));
    for (qsizetype i = 0; i < samples; ++i) {
        const auto low = static_cast<unsigned char>(pcm[2 * i]);
        const auto high = static_cast<unsigned char>(pcm[2 * i + 1]);
        input[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<qint16>(low | (high << 8))) / 32768.0F;
    }

    // Faded before the stretch too: the stretched audio starts after a millisecond or two of
    // silence, and a loud first sample would then begin with a jump.
    fadeEnds(input, sampleRate);

    soundtouch::SoundTouch stretcher;
    stretcher.setSampleRate(static_cast<unsigned>(sampleRate));
    stretcher.setChannels(1);
    stretcher.setTempo(tempo);
    stretcher.setSetting(SETTING_SEQUENCE_MS, sequenceMs);
    stretcher.setSetting(SETTING_SEEKWINDOW_MS, seekWindowMs);
    stretcher.setSetting(SETTING_OVERLAP_MS, overlapMs);
    stretcher.putSamples(input.data(), static_cast<unsigned>(samples));
    stretcher.flush();

    // The flush pads the end with silence; the clip is cut (or padded) to the length the
    // tempo asks for, so the dub's timing stays exact.
    const auto wanted = static_cast<std::size_t>(std::llround(static_cast<double>(samples) / tempo));
    std::vector<float> output(wanted, 0.0F);
    std::size_t received = 0;
    std::vector<float> scrap(4096);
    while (stretcher.numSamples() > 0) {
        const unsigned got = stretcher.receiveSamples(scrap.data(), static_cast<unsigned>(scrap.size()));
        if (got == 0)
            break;
        const std::size_t take = std::min<std::size_t>(got, wanted - std::min(received, wanted));
        if (take > 0)
            std::copy_n(scrap.begin(), take, output.begin() + static_cast<std::ptrdiff_t>(received));
        received += got;
    }

    fadeEnds(output, sampleRate);

    QByteArray out(static_cast<qsizetype>(wanted * 2), '\0');
    for (std::size_t i = 0; i < wanted; ++i) {
        const auto value = static_cast<qint16>(std::lrint(std::clamp(output[i] * 32768.0F, -32768.0F, 32767.0F)));
        out[static_cast<qsizetype>(2 * i)] = static_cast<char>(value & 0xFF);
        out[static_cast<qsizetype>(2 * i + 1)] = static_cast<char>((value >> 8) & 0xFF);
    }
    return out;
}

} // namespace quorlin
