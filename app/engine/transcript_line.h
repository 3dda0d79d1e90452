#pragma once

#include <QDateTime>
#include <QString>

namespace quorlin {

// One transcript entry: created by the dubbing engine, read by the shell and the pages;
// never changed once created.
struct TranscriptLine {
    QString sourceText;
    QString translatedText;
    QString speaker;
    QString gender;
    QDateTime createdAt;
};

} // namespace quorlin
