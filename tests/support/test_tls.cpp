/*
 * Reads the test certificates from the directory compiled in as QUORLIN_TEST_CERTS_DIR and builds
 * Qt's TLS configurations for fake servers and their clients from them. The base name of a file
 * stands for an identity, both when a server configuration is built and when identityOf works back
 * from one. TlsFront sends line commands to a separate process over one control connection and
 * blocks for each answer, so it needs no running event loop. open() creates that connection and
 * has to come before setStallHandshakes().
 */
#include "tests/support/test_tls.h"

#include <QFile>
#include <QHostAddress>
#include <stdexcept>

namespace quorlin::test {

namespace {

// Throws when the file cannot be opened, since an empty result would only become a null
// certificate or key and show up later as a puzzling handshake failure.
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
    // The .key file must hold an RSA key in PEM form; QSslKey comes out null when the algorithm
    // named here does not match the data.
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

ServerIdentity identityOf(const QSslConfiguration& configuration)
{
    // Whole certificates are compared, not names. One that matches neither file, a null one
    // included, counts as Trusted.
    const QSslCertificate certificate = configuration.localCertificate();
    if (certificate == QSslCertificate(readCertificateFile(QStringLiteral("wrong-name.pem")), QSsl::Pem))
        return ServerIdentity::WrongName;
    if (certificate == QSslCertificate(readCertificateFile(QStringLiteral("untrusted.pem")), QSsl::Pem))
        return ServerIdentity::Untrusted;
    return ServerIdentity::Trusted;
}

bool TlsFront::wanted()
{
    return qEnvironmentVariableIsSet("QUORLIN_TEST_TLS_FRONT");
}

quint16 TlsFront::open(quint16 plainPort, ServerIdentity identity, bool offerHttp2)
{
    const QStringList address = qEnvironmentVariable("QUORLIN_TEST_TLS_FRONT").split(QLatin1Char(':'));
    control_ = std::make_unique<QTcpSocket>();
    // value() gives an empty string when a part is absent, so a setting without a port leads to
    // port 0 and a failed connection instead of an index out of range.
    control_->connectToHost(QHostAddress(address.value(0)), static_cast<quint16>(address.value(1).toUInt()));
    const char* name = identity == ServerIdentity::Trusted     ? "trusted"
                       : identity == ServerIdentity::WrongName ? "wrong-name"
                                                               : "untrusted";
    // For plain port 5000, the Trusted identity and HTTP/2 the line is "5000 trusted h2". It is
    // queued while the socket is still connecting.
    control_->write(QByteArray::number(plainPort) + ' ' + name + ' ' + (offerHttp2 ? "h2" : "-") + '\n');
    // An answer may arrive in pieces, so waiting goes on until a whole line is there; 10 seconds
    // without new data, or a closed connection, ends it.
    while (control_->waitForReadyRead(10000) && !control_->canReadLine()) {
    }
    // An answer that is not a number also becomes 0, and so takes the same error path as no
    // answer.
    const quint16 port = control_->canReadLine() ? static_cast<quint16>(control_->readLine().trimmed().toUInt()) : 0;
    if (port == 0)
        error_ = QStringLiteral("the TLS front did not answer: %1").arg(control_->errorString());
    return port;
}

TlsFront::~TlsFront()
{
    // control_ is null when open() was never called. The state is asked again after
    // disconnectFromHost() because the socket may already be unconnected by then, with nothing
    // left to wait for.
    if (control_ && control_->state() == QAbstractSocket::ConnectedState) {
        control_->disconnectFromHost();
        if (control_->state() != QAbstractSocket::UnconnectedState)
            control_->waitForDisconnected(5000);
    }
}

void TlsFront::setStallHandshakes(bool stall)
{
    control_->write(stall ? "stall 1\n" : "stall 0\n");
    // Answered before any client of the test connects.
    while (control_->waitForReadyRead(10000) && !control_->canReadLine()) {
    }
    // Takes the answer out of the buffer, or the next command would read this one as its own.
    control_->readLine();
}

} // namespace quorlin::test
