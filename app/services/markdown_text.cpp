#include "app/services/markdown_text.h"

#include <QStringList>

namespace quorlin {

namespace {

bool isMark(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('`');
}

// The number of equal mark characters starting at `at`.
qsizetype runLength(const QString& line, qsizetype at)
{
    qsizetype end = at;
    while (end < line.size() && line.at(end) == line.at(at))
        ++end;
    return end - at;
}

// A word character before an opening mark or after a closing one makes the mark part of
// the text (2*3, snake_case), as does white space inside it (a lone * between words).
bool isWordCharacter(const QString& line, qsizetype at)
{
    return at >= 0 && at < line.size() && line.at(at).isLetterOrNumber();
}

bool isSpaceAt(const QString& line, qsizetype at)
{
    return at < 0 || at >= line.size() || line.at(at).isSpace();
}

bool opens(const QString& line, qsizetype at, qsizetype length)
{
    return !isWordCharacter(line, at - 1) && !isSpaceAt(line, at + length);
}

bool closes(const QString& line, qsizetype at, qsizetype length)
{
    return !isSpaceAt(line, at - 1) && !isWordCharacter(line, at + length);
}

// The start of the run that closes the run of `length` marks opening at `at`, or -1.
qsizetype closingRun(const QString& line, qsizetype at, qsizetype length)
{
    const QChar mark = line.at(at);
    qsizetype i = at + length;
    while (i < line.size()) {
        if (line.at(i) != mark) {
            ++i;
            continue;
        }
        const qsizetype run = runLength(line, i);
        if (run == length && closes(line, i, run))
            return i;
        i += run;
    }
    return -1;
}

QString withoutEmphasis(QString line)
{
    qsizetype i = 0;
    while (i < line.size()) {
        if (!isMark(line.at(i))) {
            ++i;
            continue;
        }
        const qsizetype length = runLength(line, i);
        const qsizetype close = length <= 3 && opens(line, i, length) ? closingRun(line, i, length) : -1;
        if (close < 0) {
            i += length;
            continue;
        }
        // Marks inside the pair are read next, from where the opening marks were.
        line.remove(close, length);
        line.remove(i, length);
    }
    return line;
}

// A heading (up to six #) or bullet (-, *, +) marker and the space after it, after the
// line's indentation.
QString withoutLineMarker(QString line)
{
    qsizetype start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    if (start >= line.size())
        return line;
    const QChar first = line.at(start);
    qsizetype markerEnd = start + 1;
    if (first == QLatin1Char('#')) {
        markerEnd = start + runLength(line, start);
        if (markerEnd - start > 6)
            return line;
    } else if (first != QLatin1Char('-') && first != QLatin1Char('*') && first != QLatin1Char('+')) {
        return line;
    }
    if (markerEnd < line.size() && line.at(markerEnd) != QLatin1Char(' '))
        return line;
    if (markerEnd >= line.size() && first != QLatin1Char('#'))
        return line;
    qsizetype textStart = markerEnd;
    while (textStart < line.size() && line.at(textStart) == QLatin1Char(' '))
        ++textStart;
    line.remove(start, textStart - start);
    return line;
}

} // namespace

QString withoutMarkdown(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = withoutEmphasis(withoutLineMarker(line));
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorlin
