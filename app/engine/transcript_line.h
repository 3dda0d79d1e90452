#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QString>

namespace quorlin {

// One transcript entry: created by the dubbing engine, read by the shell and the pages;
// never changed once created, except for the delay of its dub, which is known only later.
struct TranscriptLine {
    QString sourceText;
    QString translatedText;
    QString speaker;
    QString gender;
    QDateTime createdAt;
    // Where the speech lies in its session, counted from the session's start (subtitles).
    std::chrono::milliseconds spokenFrom{0};
    std::chrono::milliseconds spokenUntil{0};
    // Unique within the run (0: none; see LineIds); a delay reported later names its line by it.
    quint64 id = 0;
    // From the end of the speech to its dub being handed to the host; none until then,
    // and none for a line that is not dubbed.
    std::optional<std::chrono::milliseconds> delay;
    // The prebuilt voice chosen for this speaker's pitch; empty when every speaker of a
    // gender gets that gender's standard voice.
    QString voice;
};

// Hands out the ids of transcript lines, unique among all lines that share it.
class LineIds {
public:
    quint64 next() { return ++last_; }

private:
    quint64 last_ = 0;
};

} // namespace quorlin
