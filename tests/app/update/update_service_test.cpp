// The update check against a local update service over real TLS.
#include <QTcpServer>
#include <gtest/gtest.h>

#include "app/update/update_checker.h"
#include "tests/support/fake_update_service.h"
#include "tests/support/run_task.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;

UpdateConnection connectionTo(const QUrl& address)
{
    UpdateConnection connection;
    connection.address = address;
    connection.connectTimeout = 2s;
    connection.responseStartTimeout = 300ms;
    connection.tlsConfiguration = clientTlsConfigurationTrustingTestAuthority();
    return connection;
}

TEST(UpdateService, AsksWithTheUserAgentAndReadsTheAnswer)
{
    const QByteArray newer = appVersion + QByteArray(".1");
    FakeUpdateService service;
    service.enqueue(200, R"({"status":true,"data":{"new_version":")" + newer
                             + R"(","download_link":"https://quorlin.app/get"}})");
    const UpdateCheckResult result = runTask(UpdateChecker(connectionTo(service.address())).checkForUpdate());
    EXPECT_TRUE(result.updateAvailable);
    EXPECT_EQ(result.message, QStringLiteral("Version %1 is ready to download.").arg(QString::fromLatin1(newer)));
    EXPECT_EQ(result.downloadLink, QStringLiteral("https://quorlin.app/get"));
    ASSERT_EQ(service.requests().size(), 1u);
    const QByteArray head = service.requests().front().toLower();
    EXPECT_TRUE(head.startsWith("get /v1/latest http/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nuser-agent: quorlin/" + QByteArray(appVersion).toLower())) << head.toStdString();
}

TEST(UpdateService, EveryTransportFailureBecomesAMessage)
{
    FakeUpdateService service;
    service.enqueue(FakeUpdateService::Response::stalled());
    const UpdateCheckResult stalled = runTask(UpdateChecker(connectionTo(service.address())).checkForUpdate());
    EXPECT_EQ(stalled.message, QStringLiteral("The update server took too long to answer."));
    EXPECT_FALSE(stalled.updateAvailable);

    // A port nobody listens on.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refusedAddress(QStringLiteral("https://127.0.0.1:%1/v1/latest").arg(closed.serverPort()));
    closed.close();
    const UpdateCheckResult refused = runTask(UpdateChecker(connectionTo(refusedAddress)).checkForUpdate());
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("The version check failed: ")))
        << refused.message.toStdString();
    EXPECT_GT(refused.message.size(), QStringLiteral("The version check failed: ").size());

    // The service's identity is not trusted without the test authority.
    UpdateConnection untrusting = connectionTo(service.address());
    untrusting.tlsConfiguration = QSslConfiguration::defaultConfiguration();
    const UpdateCheckResult tls = runTask(UpdateChecker(untrusting).checkForUpdate());
    EXPECT_TRUE(tls.message.startsWith(QStringLiteral("The version check failed: "))) << tls.message.toStdString();
    EXPECT_EQ(service.requests().size(), 1u);
}

// An answer that cannot be read fails its reading; the check shows that failure as
// its result.
TEST(UpdateService, AnUnreadableAnswerBecomesAMessage)
{
    FakeUpdateService service;
    service.enqueue(200, "<html>maintenance</html>");
    const UpdateCheckResult result = runTask(UpdateChecker(connectionTo(service.address())).checkForUpdate());
    EXPECT_EQ(result,
              (UpdateCheckResult{
                  false, QStringLiteral("The version check failed: The response is not valid JSON."), {}, {}, {}}));
}

// The check goes out once: a connection dropped before the answer is a failure, not a
// reason to ask again.
TEST(UpdateService, ADroppedConnectionFailsWithoutAskingAgain)
{
    FakeUpdateService service;
    service.enqueue(FakeUpdateService::Response::dropped());
    const UpdateCheckResult result = runTask(UpdateChecker(connectionTo(service.address())).checkForUpdate());
    EXPECT_EQ(result.message, QStringLiteral("The version check failed: Connection closed"));
    EXPECT_FALSE(result.updateAvailable);
    EXPECT_EQ(service.requests().size(), 1u);
}

} // namespace
} // namespace quorlin::test
