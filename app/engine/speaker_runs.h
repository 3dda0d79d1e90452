#pragma once

// Turning a recognition result's words into runs of one speaker, and cutting each
// run's audio out of the utterance.

#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin {

struct SpeakerUtterance {
    QString label;                 // the recognition's speaker label, "1" when none
    QString text;                  // the run's words joined by single spaces
    std::optional<qint64> startMs; // earliest word start, from the start of the utterance
    std::optional<qint64> endMs;   // latest word end

    friend bool operator==(const SpeakerUtterance&, const SpeakerUtterance&) = default;
};

// Consecutive words of one speaker become one run; elements that are not objects or
// whose word is blank are skipped. A label comes from "speakerLabel", else "speakerTag",
// else "1".
QList<SpeakerUtterance> groupSpeakerWords(const nlohmann::json& words);

// A recognition offset such as "1.300s" in whole milliseconds (halves away from zero),
// or none when absent, null or not a decimal number.
std::optional<qint64> timeOffsetMs(const nlohmann::json* value);

// The run's audio with 100 ms of margin on each side, as a view into the utterance;
// the whole utterance when the run has no usable offsets or the slice would be
// shorter than 400 bytes.
QByteArrayView speakerAudio(QByteArrayView utterance, const SpeakerUtterance& run);

} // namespace quorlin
