#pragma once

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include <QByteArray>

#include "channel/contract.h"
#include "channel/messenger.h"
#include "channel/pcm_length.h"

namespace quorlin::test {

// The host's end of "quorlin/audio": keeps the sink of the latest listen so a test can
// send captured chunks, and counts listens and cancels.
class AudioStreamStandIn : public channel::StreamHandler {
public:
    void onListen(const channel::Value&, std::unique_ptr<channel::EventSink> newSink) override
    {
        sink = std::move(newSink);
        ++listens;
    }
    void onCancel(const channel::Value&) override
    {
        sink.reset();
        ++cancels;
    }

    // Sends one captured chunk; false when nobody listens.
    bool capture(const QByteArray& chunk)
    {
        if (!sink)
            return false;
        sink->success(channel::Bytes(chunk.begin(), chunk.end()));
        return true;
    }

    std::unique_ptr<channel::EventSink> sink;
    int listens = 0;
    int cancels = 0;
};

// The bytes of captured audio and of dub audio that last `length`.
constexpr qsizetype capturedBytes(std::chrono::milliseconds length)
{
    return channel::pcmBytes(length, channel::audioSampleRate);
}
constexpr qsizetype dubBytes(std::chrono::milliseconds length)
{
    return channel::pcmBytes(length, channel::platform::PlayPcm::dubSampleRate);
}

// 16-bit little-endian samples alternating between +level and -level: loud (or quiet,
// with level 0) by their rms alone. 1000 is speech to the engine's loudness rule.
inline QByteArray alternatingPcm(qsizetype bytes, int level)
{
    QByteArray out(bytes, '\0');
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const int s = (i / 2) % 2 ? -level : level;
        out[i] = static_cast<char>(s & 0xFF);
        out[i + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
    return out;
}

// A sine tone of `samples` 16-bit little-endian samples at the capture rate.
inline QByteArray sinePcm(double hertz, int samples, double amplitude)
{
    QByteArray out;
    for (int i = 0; i < samples; ++i) {
        const int s =
            static_cast<int>(amplitude * std::sin(2 * std::numbers::pi * hertz * i / channel::audioSampleRate));
        out.append(static_cast<char>(s & 0xFF));
        out.append(static_cast<char>((s >> 8) & 0xFF));
    }
    return out;
}

} // namespace quorlin::test
