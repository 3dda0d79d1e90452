#pragma once

#include <deque>

#include "app/engine/transcript_line.h"

namespace quorlin::ui {

// Every line of the current session, oldest first, for export; the screen shows only
// the newest few. Bounded, so that a session left running for days stays small.
class SessionTranscript {
public:
    static constexpr std::size_t capacity = 20000;

    void clear() { lines_.clear(); }
    void append(TranscriptLine line)
    {
        lines_.push_back(std::move(line));
        if (lines_.size() > capacity)
            lines_.pop_front();
    }
    const std::deque<TranscriptLine>& lines() const { return lines_; }

private:
    std::deque<TranscriptLine> lines_;
};

} // namespace quorlin::ui
