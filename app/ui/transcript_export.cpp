#include "app/ui/transcript_export.h"

#include <algorithm>

#include <QStringList>

namespace quorlin::ui {

namespace {

using std::chrono::milliseconds;

constexpr QChar rightToLeftMark(0x200F);
// A cue whose speech was too short to measure stays on screen long enough to read.
constexpr milliseconds shortestCue{1000};

// The text's lines without blank ones, each marked when it reads right to left.
QStringList textLines(const QString& text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.isRightToLeft())
            line.prepend(rightToLeftMark);
        lines.append(line);
    }
    return lines;
}

// "HH:MM:SS" then the separator and the milliseconds; hours go past 99 when they must.
QString cueTime(milliseconds time, QChar separator)
{
    const qint64 total = std::max<qint64>(0, time.count());
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(total / 3600000, 2, 10, QLatin1Char('0'))
        .arg(total / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(total / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(total % 1000, 3, 10, QLatin1Char('0'));
}

// What a cue shows: the translation, or the original where there is none.
QStringList cueText(const TranscriptLine& line)
{
    QStringList text = textLines(line.translatedText);
    if (text.isEmpty())
        text = textLines(line.sourceText);
    return text;
}

QString plainText(const std::deque<TranscriptLine>& lines)
{
    QString out;
    for (const TranscriptLine& line : lines) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += line.createdAt.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + line.speaker
               + QLatin1Char('\n');
        for (const QString& text : textLines(line.sourceText) + textLines(line.translatedText))
            out += text + QLatin1Char('\n');
    }
    return out;
}

QString subtitles(const std::deque<TranscriptLine>& lines, TranscriptFormat format)
{
    const bool vtt = format == TranscriptFormat::WebVtt;
    const QChar separator = vtt ? QLatin1Char('.') : QLatin1Char(',');
    QString out = vtt ? QStringLiteral("WEBVTT\n") : QString();
    int number = 0;
    for (const TranscriptLine& line : lines) {
        QStringList text = cueText(line);
        if (text.isEmpty())
            continue;
        if (vtt) {
            // Cue text is markup there: the three characters that start markup are escaped.
            for (QString& row : text)
                row.replace(QLatin1Char('&'), QLatin1String("&amp;"))
                    .replace(QLatin1Char('<'), QLatin1String("&lt;"))
                    .replace(QLatin1Char('>'), QLatin1String("&gt;"));
        }
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        if (!vtt)
            out += QString::number(++number) + QLatin1Char('\n');
        const milliseconds until = std::max(line.spokenUntil, line.spokenFrom + shortestCue);
        out += cueTime(line.spokenFrom, separator) + QLatin1String(" --> ") + cueTime(until, separator)
               + QLatin1Char('\n') + text.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

QString chosenFilePath(const QUrl& choice)
{
    QUrl file = choice;
    if (file.scheme().isEmpty() && file.host().isEmpty())
        file.setScheme(QStringLiteral("file"));
    return file.isLocalFile() ? file.toLocalFile() : QString();
}

TranscriptFormat formatForFileName(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive))
        return TranscriptFormat::SubRip;
    if (fileName.endsWith(QLatin1String(".vtt"), Qt::CaseInsensitive))
        return TranscriptFormat::WebVtt;
    return TranscriptFormat::PlainText;
}

QByteArray exportTranscript(const std::deque<TranscriptLine>& lines, TranscriptFormat format)
{
    if (format == TranscriptFormat::PlainText)
        return plainText(lines).toUtf8();
    return subtitles(lines, format).toUtf8();
}

} // namespace quorlin::ui
