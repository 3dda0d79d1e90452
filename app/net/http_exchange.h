#pragma once

#include <chrono>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace quorlin::net {

// The two time limits of one exchange. The connection limit runs from issuing the
// request until the connection is established (TLS included; for a plain connection:
// until the request is written); the response limit from there until the status line
// and headers arrive. Reading the body is not limited.
struct ExchangeLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds responseStart;
};

// How one exchange ended: a complete HTTP response of any status, or none.
struct ExchangeResult {
    enum class Outcome { Answered, ConnectLimitExpired, ResponseLimitExpired, TransportFailed };

    Outcome outcome = Outcome::Answered;
    // Answered: the status code and the body as received.
    int status = 0;
    QByteArray body;
    // TransportFailed: why, in Qt's words (see transportFailureReason).
    QString reason;
    // Not answered: what went wrong, naming the host (with its port when the address
    // has one): "No connection to <host> within 20 s.", "No response from <host> within
    // 500 ms.", "Could not reach <host>: <reason>".
    QString failure;

    bool answered() const { return outcome == Outcome::Answered; }
};

// Sends `request` exactly once on `manager` (see sendOnce) and waits until it ends or
// a limit expires. Redirects are answers like any other status, never followed, and no
// cache is read or written. The reply is closed when the exchange ends. `manager` must
// outlive the task.
QCoro::Task<ExchangeResult> exchange(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray verb,
                                     QByteArray body, ExchangeLimits limits);

// The same on a client made for this one exchange and closed after it: no connection is
// shared with another request or kept open.
QCoro::Task<ExchangeResult> exchangeOnOwnClient(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                ExchangeLimits limits);

// The host of `url` as failure texts name it: with its port when the address has one.
QString authorityOf(const QUrl& url);

} // namespace quorlin::net
