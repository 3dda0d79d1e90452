#pragma once

// What the update check sends to the update service and reads from its answer, as plain
// functions: the request, the reading of the answer, the version comparison and the
// change notes as shown. No connection; UpdateChecker does the talking. An answer that
// cannot be read raises quorlin::Exception with the user's text.

#include <QByteArray>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace quorlin {

// The answer of one update check, ready to show.
struct UpdateCheckResult {
    bool updateAvailable = false;
    QString message;      // one line for the user, in Persian
    QString version;      // "" unless the service answered successfully
    QString downloadLink; // "" when the service names none
    QString changelog;    // may contain markup tags

    friend bool operator==(const UpdateCheckResult&, const UpdateCheckResult&) = default;
};

// A result that carries only its message: every outcome but a successful answer.
UpdateCheckResult updateMessage(const QString& message);

// The GET request to `address`: the user agent "Quorlin/" + appVersion, JSON accepted.
QNetworkRequest updateRequest(const QUrl& address, const QSslConfiguration& tlsConfiguration);

// The result for a complete response: its status code and raw body. A 2xx body that is
// not strict UTF-8, not JSON, nested too deeply or not an object raises quorlin::Exception
// whose message says the check failed and why.
UpdateCheckResult readUpdateAnswer(int status, const QByteArray& body);

// 1 when `remote` is newer than `local`, -1 when older, 0 when equal. Versions are the
// runs of ASCII digits in the text; a run too large for 64 bits counts as 0.
int compareVersionTexts(const QString& remote, const QString& local);

// The change notes as shown: every markup tag replaced by a blank, then trimmed.
QString plainChangelog(const QString& changelog);

} // namespace quorlin
