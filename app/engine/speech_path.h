#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>

namespace quorlin {

// One way from captured speech to its dub, chosen when a session starts: the cloud path
// or the studio path. The engine drives it in this order: open() before capture starts,
// hear() for every captured chunk while the session runs, then, when it stops,
// stopSending() before capture stops and finish() once it has.
class SpeechPath {
public:
    virtual ~SpeechPath() = default;

    // A failure ends the start.
    virtual QCoro::Task<> open() = 0;
    // One captured chunk of 16-bit mono PCM at the capture rate, never empty.
    virtual void hear(QByteArrayView chunk) = 0;
    // Nothing more goes to the services from here on. Never fails.
    virtual QCoro::Task<> stopSending() = 0;
    // What was heard before capture stopped is handed on, and what plays ends.
    virtual void finish() = 0;
};

} // namespace quorlin
