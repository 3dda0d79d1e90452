/*
 * Makes and measures sound as byte arrays in which each sample takes two bytes, low byte first.
 * The tone maker computes samples, the header writer puts a description in front of samples it
 * leaves unchanged, and the loudness measure reads samples back. No state is kept between calls.
 */
#include "tests/system/fake_cloud/pcm_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <QtEndian>

namespace quorlin::fakecloud {

namespace {

// Shifting makes the result independent of the host's byte order: 16000 (0x3E80) in 4 bytes
// becomes 80 3E 00 00.
void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

QByteArray sineTone(double hz, double seconds, int sampleRate)
{
    const auto count = static_cast<qsizetype>(std::lround(seconds * sampleRate));
    const double fadeSamples = 0.010 * sampleRate;
    QByteArray pcm(count * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        // The smallest of full gain, fade-in and fade-out wins. At 24000 Hz a fade spans 240
        // samples: the first and last samples get 1/240, and sample 239 of a long tone reaches 1.
        // Tones under 20 ms never get to full gain.
        const double fade =
            std::min({1.0, (static_cast<double>(i) + 1.0) / fadeSamples, static_cast<double>(count - i) / fadeSamples});
        const double value =
            0.5 * 32767.0 * fade * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate);
        qToLittleEndian(static_cast<qint16>(std::lround(value)), pcm.data() + 2 * i);
    }
    return pcm;
}

QByteArray waveFile(const QByteArray& pcm, int sampleRate)
{
    const auto dataSize = static_cast<quint32>(pcm.size());
    QByteArray file;
    file.reserve(44 + pcm.size());
    file.append("RIFF");
    // The RIFF size leaves out the 8 bytes up to its own end: 44 - 8 = 36 header bytes, plus the
    // samples.
    appendLittleEndian(file, 36 + dataSize, 4);
    file.append("WAVEfmt ");
    appendLittleEndian(file, 16, 4); // format chunk size
    appendLittleEndian(file, 1, 2);  // PCM
    appendLittleEndian(file, 1, 2);  // mono
    appendLittleEndian(file, static_cast<quint32>(sampleRate), 4);
    appendLittleEndian(file, static_cast<quint32>(sampleRate) * 2, 4); // bytes per second
    appendLittleEndian(file, 2, 2);                                    // bytes per frame
    appendLittleEndian(file, 16, 2);                                   // bits per sample
    file.append("data");
    appendLittleEndian(file, dataSize, 4);
    file.append(pcm);
    return file;
}

double rms(const QByteArray& pcm)
{
    const qsizetype count = pcm.size() / 2;
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

} // namespace quorlin::fakecloud
