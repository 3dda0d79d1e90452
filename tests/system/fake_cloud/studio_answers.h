#pragma once

// The Gemini Live API as the script says: after each stretch of speech followed by quiet
// it sends the next turn's transcriptions and translated audio, then turnComplete.

#include <cstddef>

#include "tests/support/fake_studio_server.h"
#include "tests/system/fake_cloud/event_log.h"
#include "tests/system/fake_cloud/fake_cloud_script.h"
#include "tests/system/fake_cloud/speech_turns.h"

namespace quorlin::fakecloud {

class StudioAnswers {
public:
    // Installs the answers on server; script and log must outlive it.
    StudioAnswers(test::FakeStudioServer& server, const Script& script, EventLog& log);

private:
    void connected(bool keyValid);
    void setUp();
    void heard(const QByteArray& pcm);
    void answer(const StudioTurn& turn);

    test::FakeStudioServer& server_;
    const Script& script_;
    EventLog& log_;
    SpeechTurns turns_;
    std::size_t answered_ = 0;
    // The current connection.
    bool keyValid_ = false;
    qint64 audioBytes_ = 0;
    qint64 chunks_ = 0;
};

} // namespace quorlin::fakecloud
