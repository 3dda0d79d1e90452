#include "app/core/key_mask.h"

#include <algorithm>

#include <QUrlQuery>

#include "app/i18n/persian_texts.h"

namespace quorlin {

QStringList keyFormsToMask(const QUrl& url, const QString& apiKey, const QString& bearer)
{
    QStringList forms{apiKey, bearer};
    // Transport errors may quote the address as sent or as Qt shows it (blanks and letters
    // decoded, delimiters not).
    for (const QString& key : {apiKey, bearer})
        forms << QString::fromLatin1(QUrl::toPercentEncoding(key));
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (name != QLatin1String("key"))
            continue;
        const QString decoded = QUrl::fromPercentEncoding(value.toLatin1());
        forms << value << decoded << QString::fromLatin1(QUrl::toPercentEncoding(decoded));
    }
    for (const auto& [name, value] : query.queryItems(QUrl::PrettyDecoded)) {
        if (name == QLatin1String("key"))
            forms << value;
    }
    forms.removeAll(QString());
    forms.removeDuplicates();
    // The longest form first, so no part of a longer form survives a shorter one's mask.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

QString maskKeys(QString text, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!key.isEmpty())
            text.replace(key, persian::keyMask());
    }
    return text;
}

} // namespace quorlin
