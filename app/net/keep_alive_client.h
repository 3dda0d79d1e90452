#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "app/net/http_exchange.h"

namespace quorlin::net {

// A client whose connections outlive a request: HTTP/1.1 keep-alive, so that a request
// after the first costs one round trip instead of TCP and TLS handshakes as well.
// Connections can be opened ahead of the first request with warmUp().
//
// Every exchange keeps its own limits and is sent exactly once (see exchange()). After
// an exchange that got no answer (a dropped connection, a limit, a TLS failure) the
// client starts over with fresh connections, so that nothing broken is reused.
//
// A connection the server closed while idle is replaced in the background: while origins
// are warmed up, the warm-up runs again every `warmPeriod`. Qt tells nobody when a kept
// connection closes, so the close is noticed at the next run, not when it happens; a run
// finds the open connections idle and costs nothing on them.
// Main thread only.
class KeepAliveClient {
public:
    // Often enough that a connection closed during a pause in speech is open again before
    // the next utterance is usually sent; each run costs nothing while the connections stay open.
    static constexpr std::chrono::milliseconds keepWarmPeriod{20'000};

    // A `warmPeriod` of 0 leaves closed connections closed.
    explicit KeepAliveClient(std::chrono::milliseconds warmPeriod = keepWarmPeriod);
    ~KeepAliveClient();
    KeepAliveClient(const KeepAliveClient&) = delete;
    KeepAliveClient& operator=(const KeepAliveClient&) = delete;

    // Opens `connections` connections (TCP and TLS) to the origin of `url` without
    // sending anything, and keeps that many open until stopKeepingWarm(). Failures are
    // not reported: the next request or run simply connects.
    void warmUp(const QUrl& url, const QSslConfiguration& tls, int connections = 1);
    // Closed connections are left closed from now on; the next request connects.
    void stopKeepingWarm();

    // One exchange on the kept connections; the client may be destroyed while it runs.
    QCoro::Task<ExchangeResult> exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                         ExchangeLimits limits);

private:
    struct Shared {
        std::shared_ptr<QNetworkAccessManager> manager;
        int exchangesInFlight = 0;
    };
    struct WarmOrigin {
        QString host;
        quint16 port = 0;
        QSslConfiguration tls;
        int connections = 0;
    };
    void openConnections(const WarmOrigin& origin);
    void keepWarm();
    static QCoro::Task<ExchangeResult> run(std::shared_ptr<Shared> shared, QNetworkRequest request, QByteArray verb,
                                           QByteArray body, ExchangeLimits limits);

    // Shared with the exchanges in flight, which outlive the client if they must.
    std::shared_ptr<Shared> shared_;
    std::vector<WarmOrigin> warmOrigins_;
    QTimer warmTimer_;
};

} // namespace quorlin::net
