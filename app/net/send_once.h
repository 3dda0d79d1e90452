#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

namespace quorlin::net {

// Sends `request` with `verb` and `body` exactly once. Qt's HTTP layer sends a request
// again by itself when the connection drops after it went out, and every copy sent to a
// paid service is billed. Here the body cannot be rewound (nor buffered, since a buffer
// rewinds), so Qt fails the request with ContentReSendError instead; HTTP/2, where Qt
// resends without asking the body, is not offered. A GET goes out with an empty body.
// The reply is the manager's, as with QNetworkAccessManager's own calls.
QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb,
                        QByteArray body = {});

// Why a request ended without a complete response, in Qt's words; "Connection closed"
// when the connection dropped after the request went out (the resend sendOnce refuses),
// "Network error <code>" where Qt gives no text.
QString transportFailureReason(const QNetworkReply& reply);

} // namespace quorlin::net
