#pragma once

#include <QWebSocket>

namespace quorlin {

// QWebSocket's error signal; Qt 6.5 renamed it and deprecated the old name.
constexpr auto webSocketErrorSignal()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return &QWebSocket::errorOccurred;
#else
    return qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
#endif
}

} // namespace quorlin
