/*
 * Finds the end of a spoken turn by judging each chunk as a whole, loud or quiet, and adding up
 * the quiet bytes since the last loud one.
 */
#include "tests/system/fake_cloud/speech_turns.h"

#include "tests/system/fake_cloud/pcm_audio.h"

namespace quorlin::fakecloud {

// 700 ms at 16000 Hz needs 700 * 16000 * 2 / 1000 = 22400 quiet bytes; the cast widens the product
// before it can overflow an int.
SpeechTurns::SpeechTurns(int quietMs, int sampleRate)
    : quietBytesNeeded_(static_cast<qint64>(quietMs) * sampleRate * 2 / 1000)
{
}

bool SpeechTurns::hear(const QByteArray& pcm)
{
    if (rms(pcm) > loudRms) {
        heardSpeech_ = true;
        quietBytes_ = 0;
        return false;
    }
    // Silence before any speech does not count towards a turn.
    if (!heardSpeech_)
        return false;
    quietBytes_ += pcm.size();
    if (quietBytes_ < quietBytesNeeded_)
        return false;
    reset();
    return true;
}

void SpeechTurns::reset()
{
    heardSpeech_ = false;
    quietBytes_ = 0;
}

} // namespace quorlin::fakecloud
