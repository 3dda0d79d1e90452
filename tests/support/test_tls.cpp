#include "tests/support/test_tls.h"

#include <QFile>
#include <stdexcept>

namespace quorlin::test {

namespace {

QByteArray readCertificateFile(const QString& name)
{
    QFile file(QStringLiteral(QUORLIN_TEST_CERTS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test certificate file " + name.toStdString());
    return file.readAll();
}

} // namespace

QString testAuthorityPemPath()
{
    return QStringLiteral(QUORLIN_TEST_CERTS_DIR "/test-ca.pem");
}

QSslCertificate testAuthorityCertificate()
{
    return QSslCertificate(readCertificateFile(QStringLiteral("test-ca.pem")), QSsl::Pem);
}

QSslConfiguration serverTlsConfiguration(ServerIdentity identity)
{
    const QString base = identity == ServerIdentity::Trusted     ? QStringLiteral("server")
                         : identity == ServerIdentity::WrongName ? QStringLiteral("wrong-name")
                                                                 : QStringLiteral("untrusted");
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(readCertificateFile(base + ".pem"), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(readCertificateFile(base + ".key"), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // servers do not ask clients for certificates
    return configuration;
}

QSslConfiguration clientTlsConfigurationTrustingTestAuthority()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(testAuthorityCertificate());
    return configuration;
}

} // namespace quorlin::test
