#pragma once

#include <chrono>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "app/update/app_version.h"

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

// Where and how the check reaches the update service. Tests pass a local server,
// short limits and a TLS configuration that trusts their authority.
struct UpdateConnection {
    QUrl address = QUrl(QStringLiteral("https://updates.quorlin.app/v1/latest"));
    // From issuing the request until the connection (TLS included) is established.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(18);
    // From then until the status line and headers arrive; the body has no limit.
    std::chrono::milliseconds responseStartTimeout = std::chrono::seconds(22);
    QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
};

// Asks the update service whether a version newer than appVersion exists. Each check
// sends one request, never again, on a client of its own, closed when the check ends;
// the checker may be destroyed while a check runs.
class UpdateChecker {
public:
    explicit UpdateChecker(UpdateConnection connection = {});

    // Never fails: every failure becomes a result with its message.
    QCoro::Task<UpdateCheckResult> checkForUpdate() const;

    // 1 when `remote` is newer than appVersion, -1 when older, 0 when equal. Versions
    // are the runs of ASCII digits in the text; a run too large for 64 bits counts as 0.
    static int compareVersions(const QString& remote);
    static int compareVersions(const QString& remote, const QString& local);

    // The result for a complete response: its status code and raw body.
    static UpdateCheckResult interpretResponse(int status, const QByteArray& body);

    // The change notes as shown: every markup tag replaced by a blank, then trimmed.
    static QString plainChangelog(const QString& changelog);

    const UpdateConnection& connection() const { return connection_; }

private:
    UpdateConnection connection_;
};

} // namespace quorlin
