#include "app/net/keep_alive_client.h"

#include <utility>

namespace quorlin::net {

namespace {

std::shared_ptr<QNetworkAccessManager> newManager()
{
    // Deleted later: the last exchange to let go may still be inside one of its replies' signals.
    auto manager = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager,
                                                          [](QNetworkAccessManager* m) { m->deleteLater(); });
    // The replies of warmUp() have no owner but the manager; exchanges close their own.
    manager->setAutoDeleteReplies(true);
    return manager;
}

} // namespace

KeepAliveClient::KeepAliveClient() : shared_(std::make_shared<Shared>(Shared{newManager()})) {}

KeepAliveClient::~KeepAliveClient() = default;

void KeepAliveClient::warmUp(const QUrl& url, const QSslConfiguration& tls, int connections)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return;
    // Without HTTP/2 among the offered protocols Qt opens a plain HTTP/1.1 connection,
    // which is what exchange() asks for too, so the requests find it.
    QSslConfiguration http1 = tls;
    http1.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    for (int i = 0; i < connections; ++i)
        shared_->manager->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)), http1);
}

QCoro::Task<ExchangeResult> KeepAliveClient::exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                      ExchangeLimits limits)
{
    return run(shared_, std::move(request), std::move(verb), std::move(body), limits);
}

QCoro::Task<ExchangeResult> KeepAliveClient::run(std::shared_ptr<Shared> shared, QNetworkRequest request,
                                                 QByteArray verb, QByteArray body, ExchangeLimits limits)
{
    // The exchange holds its manager, so starting over does not cut other requests off.
    const std::shared_ptr<QNetworkAccessManager> manager = shared->manager;
    ExchangeResult result =
        co_await net::exchange(manager.get(), std::move(request), std::move(verb), std::move(body), limits);
    if (!result.answered() && shared->manager == manager)
        shared->manager = newManager();
    co_return result;
}

} // namespace quorlin::net
