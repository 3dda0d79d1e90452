#pragma once

// The one way an API key is kept out of a text shown to the user: every client of a
// remote service masks its failure texts with these.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorlin {

// Every form in which a request's keys can appear in a failure text, longest first: the
// keys as given and percent-encoded, and the "key" query value of `url` as given, decoded,
// percent-encoded and as QUrl displays it.
QStringList keyFormsToMask(const QUrl& url, const QString& apiKey, const QString& bearer = {});

// `text` with every occurrence of each of `keys` replaced by persian::keyMask().
QString maskKeys(QString text, const QStringList& keys);

} // namespace quorlin
