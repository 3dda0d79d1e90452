#include "app/net/keep_alive_client.h"

#include <algorithm>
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

// How long Qt may keep an idle connection of ours: longer than any pause the warm-up
// runs leave, so that Qt itself never drops one a session still needs.
constexpr int keptConnectionSeconds = 600;

// Counts an exchange as in flight for as long as its coroutine lives.
class InFlight {
public:
    explicit InFlight(int& count) : count_(count) { ++count_; }
    ~InFlight() { --count_; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    int& count_;
};

} // namespace

KeepAliveClient::KeepAliveClient(std::chrono::milliseconds warmPeriod)
    : shared_(std::make_shared<Shared>(Shared{newManager()}))
{
    warmTimer_.setInterval(warmPeriod);
    QObject::connect(&warmTimer_, &QTimer::timeout, [this] { keepWarm(); });
}

KeepAliveClient::~KeepAliveClient() = default;

void KeepAliveClient::warmUp(const QUrl& url, const QSslConfiguration& tls, int connections)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return;
    // Without HTTP/2 among the offered protocols Qt opens a plain HTTP/1.1 connection,
    // which is what exchange() asks for too, so the requests find it.
    QSslConfiguration http1 = tls;
    http1.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    WarmOrigin origin{url.host(), static_cast<quint16>(url.port(443)), http1, connections};
    openConnections(origin);
    const auto same = std::ranges::find_if(
        warmOrigins_, [&](const WarmOrigin& kept) { return kept.host == origin.host && kept.port == origin.port; });
    if (same != warmOrigins_.end())
        *same = std::move(origin);
    else
        warmOrigins_.push_back(std::move(origin));
    if (warmTimer_.interval() > 0)
        warmTimer_.start();
}

void KeepAliveClient::stopKeepingWarm()
{
    warmTimer_.stop();
    warmOrigins_.clear();
}

// Qt hands each warm-up to an idle open connection, where it ends without a byte sent,
// and opens a connection only for the ones it finds none for. A connection busy with an
// exchange is not idle, so while one runs the warm-up would open extra connections: it
// waits for the next run instead.
void KeepAliveClient::keepWarm()
{
    if (shared_->exchangesInFlight > 0)
        return;
    for (const WarmOrigin& origin : warmOrigins_)
        openConnections(origin);
}

void KeepAliveClient::openConnections(const WarmOrigin& origin)
{
    for (int i = 0; i < origin.connections; ++i)
        shared_->manager->connectToHostEncrypted(origin.host, origin.port, origin.tls);
}

QCoro::Task<ExchangeResult> KeepAliveClient::exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                      ExchangeLimits limits)
{
    return run(shared_, std::move(request), std::move(verb), std::move(body), limits);
}

QCoro::Task<ExchangeResult> KeepAliveClient::run(std::shared_ptr<Shared> shared, QNetworkRequest request,
                                                 QByteArray verb, QByteArray body, ExchangeLimits limits)
{
    const InFlight inFlight(shared->exchangesInFlight);
    if (!request.attribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute).isValid())
        request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, keptConnectionSeconds);
    // The exchange holds its manager, so starting over does not cut other requests off.
    const std::shared_ptr<QNetworkAccessManager> manager = shared->manager;
    ExchangeResult result =
        co_await net::exchange(manager.get(), std::move(request), std::move(verb), std::move(body), limits);
    if (!result.answered() && shared->manager == manager)
        shared->manager = newManager();
    co_return result;
}

} // namespace quorlin::net
