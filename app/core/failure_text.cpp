#include "app/core/failure_text.h"

#include <QRegularExpression>

namespace quorlin {

QString withoutCodeNames(QString text)
{
    // A qualified name with a colon after it: a class and its function, as Qt's private
    // classes sign their texts.
    static const QRegularExpression signature(
        QStringLiteral(R"((?<![\w:])(?:[A-Z]\w*|std|quorlin|nlohmann)(?:::~?\w+)+:\s*)"));
    // nlohmann::json's exception tag.
    static const QRegularExpression jsonTag(QStringLiteral(R"(\[json\.exception\.[\w.]+\]\s*)"));
    static const QRegularExpression bareName(QStringLiteral(R"(^\s*[A-Za-z_]\w*(?:::\w+)+\s*$)"));

    text.remove(signature).remove(jsonTag);
    if (text.trimmed() == QLatin1String("std::bad_alloc"))
        return QStringLiteral("Not enough memory.");
    if (bareName.match(text).hasMatch())
        return QStringLiteral("An unexpected internal failure.");
    return text;
}

} // namespace quorlin
