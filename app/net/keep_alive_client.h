#pragma once

#include <memory>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include "app/net/http_exchange.h"

namespace quorlin::net {

// A client whose connections outlive a request: HTTP/1.1 keep-alive, so that a request
// after the first costs one round trip instead of TCP and TLS handshakes as well.
// Connections can be opened ahead of the first request with warmUp().
//
// Every exchange keeps its own limits and is sent exactly once (see exchange()). After
// an exchange that got no answer (a dropped connection, a limit, a TLS failure) the
// client starts over with fresh connections, so that nothing broken is reused; a
// connection the server closed while idle is replaced by Qt before the next request.
// Main thread only.
class KeepAliveClient {
public:
    KeepAliveClient();
    ~KeepAliveClient();
    KeepAliveClient(const KeepAliveClient&) = delete;
    KeepAliveClient& operator=(const KeepAliveClient&) = delete;

    // Opens `connections` connections (TCP and TLS) to the origin of `url` without
    // sending anything. Failures are not reported: the next request simply connects.
    void warmUp(const QUrl& url, const QSslConfiguration& tls, int connections = 1);

    // One exchange on the kept connections; the client may be destroyed while it runs.
    QCoro::Task<ExchangeResult> exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                         ExchangeLimits limits);

private:
    struct Shared {
        std::shared_ptr<QNetworkAccessManager> manager;
    };
    static QCoro::Task<ExchangeResult> run(std::shared_ptr<Shared> shared, QNetworkRequest request, QByteArray verb,
                                           QByteArray body, ExchangeLimits limits);

    // Shared with the exchanges in flight, which outlive the client if they must.
    std::shared_ptr<Shared> shared_;
};

} // namespace quorlin::net
