#include "app/net/http_exchange.h"

#include <memory>
#include <utility>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "app/net/exchange_phases.h"
#include "app/net/send_once.h"

namespace quorlin::net {

namespace {

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Closes the reply forcibly if it is still running; deleted later because the reply may
// be emitting the signal that resumed the exchange.
struct ReplyCloser {
    void operator()(QNetworkReply* reply) const
    {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

QString describeLimit(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QString::number(limit.count() / 1000) + QStringLiteral(" s");
    return QString::number(limit.count()) + QStringLiteral(" ms");
}

// Runs the two limits of one reply. On expiry the reply is aborted from the event loop,
// never inside the timer's own signal.
class ReplyDeadlines {
public:
    using Outcome = ExchangeResult::Outcome;

    ReplyDeadlines(QNetworkReply* reply, ExchangeLimits limits) : responseLimit_(limits.responseStart)
    {
        connectTimer_.setSingleShot(true);
        connectTimer_.setTimerType(Qt::PreciseTimer);
        responseTimer_.setSingleShot(true);
        responseTimer_.setTimerType(Qt::PreciseTimer);

        QObject::connect(&connectTimer_, &QTimer::timeout, reply,
                         [this, reply] { expire(reply, Outcome::ConnectLimitExpired); });
        QObject::connect(&responseTimer_, &QTimer::timeout, reply,
                         [this, reply] { expire(reply, Outcome::ResponseLimitExpired); });
        QObject::connect(reply, &QNetworkReply::encrypted, &connectTimer_, [this] { connectionEstablished(); });
        QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer_, [this] { connectionEstablished(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &responseTimer_, [this] {
            connectionEstablished();
            responseTimer_.stop();
            headersArrived_ = true;
        });
        connectTimer_.start(limits.connect);
    }

    // The limit that expired and ended the request; Answered when none did.
    Outcome expired() const { return expired_; }

private:
    void connectionEstablished()
    {
        if (!connectTimer_.isActive())
            return;
        connectTimer_.stop();
        if (!headersArrived_)
            responseTimer_.start(responseLimit_);
    }

    void expire(QNetworkReply* reply, Outcome which)
    {
        if (expired_ != Outcome::Answered)
            return;
        expired_ = which;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    std::chrono::milliseconds responseLimit_;
    QTimer connectTimer_;
    QTimer responseTimer_;
    Outcome expired_ = Outcome::Answered;
    bool headersArrived_ = false;
};

// Errors that mean no complete HTTP response arrived (as opposed to the errors Qt
// derives from a 4xx or 5xx status, whose response is complete).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError
           || error == QNetworkReply::ProtocolFailure;
}

ExchangeResult readResult(QNetworkReply& reply, const ReplyDeadlines& deadlines, const QUrl& url, ExchangeLimits limits)
{
    ExchangeResult result;
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        switch (deadlines.expired()) {
        case ExchangeResult::Outcome::ConnectLimitExpired:
            result.outcome = ExchangeResult::Outcome::ConnectLimitExpired;
            result.failure = QStringLiteral("No connection to ") + authorityOf(url) + QStringLiteral(" within ")
                             + describeLimit(limits.connect) + QLatin1Char('.');
            return result;
        case ExchangeResult::Outcome::ResponseLimitExpired:
            result.outcome = ExchangeResult::Outcome::ResponseLimitExpired;
            result.failure = QStringLiteral("No response from ") + authorityOf(url) + QStringLiteral(" within ")
                             + describeLimit(limits.responseStart) + QLatin1Char('.');
            return result;
        default:
            break;
        }
    }
    if (error != QNetworkReply::NoError && (!status.isValid() || isTransportError(error))) {
        result.outcome = ExchangeResult::Outcome::TransportFailed;
        result.reason = transportFailureReason(reply);
        // Qt's texts ("Connection refused") do not say which host could not be reached.
        result.failure = QStringLiteral("Could not reach ") + authorityOf(url) + QStringLiteral(": ") + result.reason;
        return result;
    }
    result.status = status.toInt();
    result.body = reply.readAll();
    return result;
}

} // namespace

QString authorityOf(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

QCoro::Task<ExchangeResult> exchange(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray verb,
                                     QByteArray body, ExchangeLimits limits)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The exchange closes the reply itself, whatever the manager does with others.
    request.setAttribute(QNetworkRequest::AutoDeleteReplyOnFinishAttribute, false);
    std::unique_ptr<QNetworkReply, ReplyCloser> reply(sendOnce(*manager, request, verb, std::move(body)));
    const ReplyDeadlines deadlines(reply.get(), limits);
    detail::PhaseRecorder phases(reply.get(), request.url());

    QNetworkReply* pending = reply.get();
    co_await pending;
    phases.report();
    co_return readResult(*pending, deadlines, request.url(), limits);
}

QCoro::Task<ExchangeResult> exchangeOnOwnClient(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                ExchangeLimits limits)
{
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    ExchangeResult result =
        co_await exchange(manager.get(), std::move(request), std::move(verb), std::move(body), limits);
    co_return result;
}

} // namespace quorlin::net
