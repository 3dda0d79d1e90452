#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

namespace quorlin {

class Clock;
class Timer;

// The input transcription of the newest turn: its number (0 before the first), when its
// first and last fragments arrived on the session's clock, and whether more may come.
struct StudioHeardTurn {
    int number = 0;
    std::chrono::milliseconds from{0};
    std::chrono::milliseconds until{0};
    bool open = false;
};

// Appends a transcription fragment, with one space between fragments where neither side
// has one.
void appendTranscript(QString& buffer, const QString& text);

// Gathers the transcription fragments of a studio turn (what was heard and what is spoken
// back) and hands them on as one line: when the turn ends (flush) or once no fragment has
// come for the quiet time.
class StudioTranscript {
public:
    using LineCallback = std::function<void(const QString& sourceText, const QString& translatedText)>;

    // `clock` must outlive the transcript.
    StudioTranscript(Clock& clock, std::chrono::milliseconds quiet, LineCallback onLine);
    ~StudioTranscript();
    StudioTranscript(const StudioTranscript&) = delete;
    StudioTranscript& operator=(const StudioTranscript&) = delete;

    // Adds the fragments of one message; either may be missing.
    void add(const std::optional<QString>& heard, const std::optional<QString>& spoken);
    // Hands on what the turn has gathered, if anything, and closes the heard turn.
    void flush();

    const StudioHeardTurn& heardTurn() const { return heardTurn_; }

private:
    Clock& clock_;
    std::chrono::milliseconds quiet_;
    LineCallback onLine_;
    StudioHeardTurn heardTurn_;
    QString heard_;
    QString spoken_;
    std::unique_ptr<Timer> quietTimer_;
};

} // namespace quorlin
