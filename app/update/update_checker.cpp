#include "app/update/update_checker.h"

#include "app/core/exception.h"
#include "app/i18n/interface_texts.h"
#include "app/net/http_exchange.h"

namespace quorlin {

namespace {

// The result of an exchange that ended with an answer; a failure for every other end.
UpdateCheckResult answerOf(const net::ExchangeResult& exchange)
{
    switch (exchange.outcome) {
    case net::ExchangeResult::Outcome::Answered:
        break;
    case net::ExchangeResult::Outcome::ResponseLimitExpired:
        throw Exception(texts::updateTimedOut());
    case net::ExchangeResult::Outcome::ConnectLimitExpired:
        throw Exception(texts::updateCheckFailed(exchange.failure));
    case net::ExchangeResult::Outcome::TransportFailed:
        // Qt's reason alone: the message is about the update server already.
        throw Exception(texts::updateCheckFailed(exchange.reason));
    }
    return readUpdateAnswer(exchange.status, exchange.body);
}

// The check's one edge: a failure becomes the result that shows its message.
UpdateCheckResult resultOf(const net::ExchangeResult& exchange)
{
    try {
        return answerOf(exchange);
    } catch (const Exception& failure) {
        return updateMessage(failure.message());
    }
}

QCoro::Task<UpdateCheckResult> check(UpdateConnection connection)
{
    QNetworkRequest request = updateRequest(connection.address, connection.tlsConfiguration);
    const net::ExchangeLimits limits{connection.connectTimeout, connection.responseStartTimeout};
    // A client of its own for this one check: nothing is shared or kept open after it.
    const net::ExchangeResult exchange =
        co_await net::exchangeOnOwnClient(std::move(request), QByteArray("GET"), QByteArray(), limits);
    co_return resultOf(exchange);
}

} // namespace

UpdateChecker::UpdateChecker(UpdateConnection connection) : connection_(std::move(connection)) {}

QCoro::Task<UpdateCheckResult> UpdateChecker::checkForUpdate() const
{
    return check(connection_);
}

int UpdateChecker::compareVersions(const QString& remote)
{
    return compareVersionTexts(remote, QString::fromLatin1(appVersion));
}

} // namespace quorlin
