// One HTTP exchange against a local server over real TLS, on a client the caller keeps.
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "app/net/http_exchange.h"
#include "tests/support/fake_update_service.h"
#include "tests/support/run_task.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using net::ExchangeResult;

QNetworkRequest requestTo(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setSslConfiguration(clientTlsConfigurationTrustingTestAuthority());
    return request;
}

// Any status is an answer with its body; no answer is a failure that names the host;
// and a finished exchange leaves nothing behind on the client, which serves the next.
TEST(HttpExchange, AnswersFailuresAndAClientThatServesMany)
{
    FakeUpdateService server;
    server.enqueue(503, "busy");
    server.enqueue(200, "{}");
    QNetworkAccessManager client;
    const net::ExchangeLimits limits{2s, 2s};

    const ExchangeResult busy = runTask(net::exchange(&client, requestTo(server.address()), "GET", {}, limits));
    EXPECT_EQ(busy.outcome, ExchangeResult::Outcome::Answered);
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, "busy");

    const ExchangeResult posted = runTask(net::exchange(&client, requestTo(server.address()), "POST", "{}", limits));
    EXPECT_EQ(posted.outcome, ExchangeResult::Outcome::Answered);
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(server.requests().size(), 2u);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    const QUrl refusedAddress(QStringLiteral("https://127.0.0.1:%1/").arg(refusedPort));
    const ExchangeResult refused = runTask(net::exchange(&client, requestTo(refusedAddress), "GET", {}, limits));
    EXPECT_EQ(refused.outcome, ExchangeResult::Outcome::TransportFailed);
    EXPECT_FALSE(refused.reason.isEmpty());
    EXPECT_EQ(refused.failure, QStringLiteral("Could not reach 127.0.0.1:%1: ").arg(refusedPort) + refused.reason);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(client.findChildren<QIODevice*>().isEmpty())
        << "a finished exchange left its reply or body on the client";
}

} // namespace
} // namespace quorlin::test
