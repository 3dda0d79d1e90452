#pragma once

#include <chrono>

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "app/update/app_version.h"
#include "app/update/update_wire.h"

namespace quorlin {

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
// the checker may be destroyed while a check runs. The request and the reading of the
// answer are update_wire.h's; the checker keeps only the connection.
class UpdateChecker {
public:
    explicit UpdateChecker(UpdateConnection connection = {});

    // Never fails: every failure becomes a result with its message, since whoever asks
    // shows every outcome the same way.
    QCoro::Task<UpdateCheckResult> checkForUpdate() const;

    // 1 when `remote` is newer than appVersion, -1 when older, 0 when equal
    // (compareVersionTexts).
    static int compareVersions(const QString& remote);

    const UpdateConnection& connection() const { return connection_; }

private:
    UpdateConnection connection_;
};

} // namespace quorlin
