#pragma once

#include <deque>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "app/engine/transcript_line.h"

namespace quorlin::ui {

enum class TranscriptFormat {
    // Time, speaker, original and translation of each line.
    PlainText,
    // SubRip (.srt): the translation as a cue over the span of its speech.
    SubRip,
    // WebVTT (.vtt): the same cues.
    WebVtt,
};

// The path of the file a save dialog chose, when it is on this computer; "" otherwise.
// Qt's own dialog hands a typed name over as a bare path, on Windows with the drive
// behind a slash ("/C:/Users/a/b"); a native dialog hands over a file URL.
QString chosenFilePath(const QUrl& choice);

// The format a file name asks for by its extension; plain text unless .srt or .vtt.
TranscriptFormat formatForFileName(const QString& fileName);

// The lines, oldest first, as UTF-8 in the format. Every text line that reads right to
// left starts with a right-to-left mark, so that players and editors lay it out that way;
// blank lines inside a text are dropped, since a blank line ends a subtitle cue.
QByteArray exportTranscript(const std::deque<TranscriptLine>& lines, TranscriptFormat format);

} // namespace quorlin::ui
