#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "app/engine/transcript_line.h"
#include "app/ui/session_transcript.h"

namespace quorlin::ui {

// Every line of the current (or last) session, and their export: saved to a file or
// copied to the clipboard, with a notice of what that came to. Part of the session's
// state. Main thread only.
class TranscriptExportState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the session's state")

    // True when the session has lines to save or copy.
    Q_PROPERTY(bool canExport READ canExport NOTIFY sessionLinesChanged)
    // What the last save or copy came to, for the transcript page; "" before the first.
    Q_PROPERTY(QString exportNotice READ exportNotice NOTIFY exportNoticeChanged)
    Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY exportNoticeChanged)

public:
    explicit TranscriptExportState(QObject* parent = nullptr);

    // Every line of the session, oldest first.
    const SessionTranscript& sessionLines() const { return lines_; }
    bool canExport() const { return !lines_.lines().empty(); }
    const QString& exportNotice() const { return notice_; }
    bool exportFailed() const { return failed_; }

    // A new session: its lines start afresh.
    void clear();
    void append(TranscriptLine line);

    // Writes the session's lines to the file, replacing it whole: as subtitles when its
    // name ends in .srt or .vtt, else as plain text. A name without one of the three
    // extensions gets the one of `formatIndex` (0 text, 1 SubRip, 2 WebVTT). True when saved.
    Q_INVOKABLE bool saveTranscript(const QUrl& file, int formatIndex);
    // Puts the session's lines on the clipboard as plain text.
    Q_INVOKABLE void copyTranscript();

signals:
    void sessionLinesChanged();
    void exportNoticeChanged();

private:
    void showNotice(const QString& text, bool failed);

    SessionTranscript lines_;
    QString notice_;
    bool failed_ = false;
};

} // namespace quorlin::ui
