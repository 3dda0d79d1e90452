#include "app/ui/transcript_export_state.h"

#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include "app/ui/transcript_export.h"

namespace quorlin::ui {

TranscriptExportState::TranscriptExportState(QObject* parent) : QObject(parent) {}

void TranscriptExportState::clear()
{
    const bool hadLines = canExport();
    lines_.clear();
    if (hadLines)
        emit sessionLinesChanged();
}

void TranscriptExportState::append(TranscriptLine line)
{
    const bool first = !canExport();
    lines_.append(std::move(line));
    if (first)
        emit sessionLinesChanged();
}

bool TranscriptExportState::saveTranscript(const QUrl& file, int formatIndex)
{
    QString path = chosenFilePath(file);
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        return false;
    static const char* const extensions[] = {".txt", ".srt", ".vtt"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("txt") && suffix != QLatin1String("srt") && suffix != QLatin1String("vtt"))
        path += QLatin1String(extensions[std::clamp(formatIndex, 0, 2)]);

    QSaveFile out(path);
    const QByteArray bytes = exportTranscript(lines_.lines(), formatForFileName(path));
    // Written beside the old file and renamed over it: a failure leaves the old one whole.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit()) {
        showNotice(QCoreApplication::translate("Quorlin", "Saved to %1").arg(QFileInfo(path).fileName()), false);
        return true;
    }
    showNotice(QCoreApplication::translate("Quorlin", "The transcript could not be saved: %1").arg(out.errorString()),
               true);
    return false;
}

void TranscriptExportState::copyTranscript()
{
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(exportTranscript(lines_.lines(), TranscriptFormat::PlainText)));
    showNotice(QCoreApplication::translate("Quorlin", "Copied to the clipboard"), false);
}

void TranscriptExportState::showNotice(const QString& text, bool failed)
{
    notice_ = text;
    failed_ = failed;
    emit exportNoticeChanged();
}

} // namespace quorlin::ui
