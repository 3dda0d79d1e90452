// The kept connections of a session against the local fake of Google's services over
// real TLS: opened ahead, reused, replaced, and never a request sent twice.
#include <gtest/gtest.h>

#include "app/net/keep_alive_client.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/run_task.h"
#include "tests/support/test_tls.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using net::ExchangeResult;

class KeepAliveClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listen()) << fake.errorString().toStdString();
        fake.setHandler(FakeEndpoint::SpeechRecognize,
                        [](const RecordedRequest&) { return FakeResponse::json(nlohmann::json::object()); });
    }

    ExchangeResult post() { return post(client); }

    ExchangeResult post(net::KeepAliveClient& via)
    {
        QUrl url = fake.origin();
        url.setPath(QStringLiteral("/v1/speech:recognize"));
        QNetworkRequest request(url);
        request.setSslConfiguration(clientTlsConfigurationTrustingTestAuthority());
        return runTask(via.exchange(request, "POST", "{}", net::ExchangeLimits{5s, 5s}));
    }

    FakeGoogleServices fake;
    net::KeepAliveClient client;
};

TEST_F(KeepAliveClientTest, AWarmConnectionServesEveryRequest)
{
    client.warmUp(fake.origin(), clientTlsConfigurationTrustingTestAuthority());
    ASSERT_TRUE(processEventsUntil([&] { return fake.encryptedConnectionCount() == 1; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(post().status, 200);
    EXPECT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(fake.connectionCount(), 1) << "the first request found the connection opened ahead";
}

TEST_F(KeepAliveClientTest, AConnectionTheServerClosedIsReplaced)
{
    EXPECT_EQ(post().status, 200);
    fake.closeIdleConnections();
    ASSERT_TRUE(processEventsUntil([&] { return fake.openConnectionCount() == 0; }));
    EXPECT_EQ(post().status, 200);
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(fake.connectionCount(), 2);
}

// A request that reached the service is billed: a connection dropped before the answer
// fails it, it is not sent again, and the next request gets a fresh connection.
TEST_F(KeepAliveClientTest, ADroppedRequestFailsOnceAndTheNextOneConnectsAfresh)
{
    EXPECT_EQ(post().status, 200);
    fake.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::dropAfterRequest());
    const ExchangeResult dropped = post();
    EXPECT_EQ(dropped.outcome, ExchangeResult::Outcome::TransportFailed);
    EXPECT_EQ(dropped.reason, "Connection closed");
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(post().status, 200);
    EXPECT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(fake.connectionCount(), 2);
}

// Kept warm, connections the server closed while idle are opened again in the background,
// one run of the warm-up later, and the next request finds one open. Runs on open
// connections cost nothing: no connection, no byte.
TEST_F(KeepAliveClientTest, WarmConnectionsAreReopenedInTheBackgroundAndCostNothingWhileOpen)
{
    // Long enough between runs for a loaded machine to finish one before the next: a run
    // that finds its connections still busy with the last one opens more.
    net::KeepAliveClient warm(250ms);
    warm.warmUp(fake.origin(), clientTlsConfigurationTrustingTestAuthority(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return fake.encryptedConnectionCount() == 2; }));
    processEventsUntil([] { return false; }, 1250ms); // about five runs
    EXPECT_EQ(fake.connectionCount(), 2);
    EXPECT_EQ(fake.receivedByteCount(), 0);

    EXPECT_EQ(post(warm).status, 200);
    for (int closes = 1; closes <= 2; ++closes) {
        fake.closeIdleConnections();
        ASSERT_TRUE(processEventsUntil([&] { return fake.connectionCount() == 2 + 2 * closes; }));
        ASSERT_TRUE(processEventsUntil([&] { return fake.encryptedConnectionCount() == 2; }));
        EXPECT_EQ(fake.requests().size(), static_cast<std::size_t>(closes)) << "nothing was sent again";
        EXPECT_EQ(post(warm).status, 200);
        EXPECT_EQ(fake.connectionCount(), 2 + 2 * closes) << "the request found a reopened connection";
    }
}

TEST_F(KeepAliveClientTest, ClosedConnectionsStayClosedOnceNoLongerKeptWarm)
{
    net::KeepAliveClient warm(50ms);
    warm.warmUp(fake.origin(), clientTlsConfigurationTrustingTestAuthority());
    ASSERT_TRUE(processEventsUntil([&] { return fake.encryptedConnectionCount() == 1; }));
    warm.stopKeepingWarm();
    fake.closeIdleConnections();
    ASSERT_TRUE(processEventsUntil([&] { return fake.openConnectionCount() == 0; }));
    processEventsUntil([] { return false; }, 500ms);
    EXPECT_EQ(fake.connectionCount(), 1);
    EXPECT_EQ(post(warm).status, 200);
}

} // namespace
} // namespace quorlin::test
