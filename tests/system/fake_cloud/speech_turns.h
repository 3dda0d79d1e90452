#pragma once

// When the fake studio server answers: after it has heard speech (a chunk louder than an
// RMS of 500) followed by a stretch of quiet audio. Durations come from the audio bytes,
// never from the wall clock, so a slow or bursty sender changes nothing.

#include <QByteArray>

namespace quorlin::fakecloud {

class SpeechTurns {
public:
    static constexpr double loudRms = 500.0;

    // quietMs of 16-bit mono audio at sampleRate ends a turn.
    SpeechTurns(int quietMs, int sampleRate);

    // Takes the next chunk; true when it completes a turn (the state then starts over).
    bool hear(const QByteArray& pcm);
    void reset();

private:
    qint64 quietBytesNeeded_;
    bool heardSpeech_ = false;
    qint64 quietBytes_ = 0;
};

} // namespace quorlin::fakecloud
