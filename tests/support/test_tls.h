#pragma once

// TLS material for the local fake servers: a test certificate authority that clients
// trust explicitly (certificate errors are never ignored) and server identities.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <memory>

namespace quorlin::test {

enum class ServerIdentity {
    Trusted,   // signed by the test authority for localhost, 127.0.0.1 and Google's host names
    WrongName, // signed by the test authority, but for wrong.example only
    Untrusted, // self-signed for the right names
};

// Which identity a server configuration presents (Trusted for one made elsewhere).
ServerIdentity identityOf(const QSslConfiguration& configuration);

QSslCertificate testAuthorityCertificate();
QString testAuthorityPemPath();

// A server configuration presenting the given identity.
QSslConfiguration serverTlsConfiguration(ServerIdentity identity = ServerIdentity::Trusted);

// The default client configuration with the test authority added to the trusted ones.
QSslConfiguration clientTlsConfigurationTrustingTestAuthority();

// TLS served by another process in front of a fake that listens without it.
//
// Under Wine, Qt's Schannel backend cannot serve TLS (Wine's crypt32 cannot read the key
// Qt hands it). There the test script runs tests/support/tls_front.py as a Linux process
// and names its control address in QUORLIN_TEST_TLS_FRONT ("127.0.0.1:<port>"); a fake
// then listens without TLS and has the front serve TLS for it with the same identity, so
// the client under test still speaks real TLS through Schannel. The front passes a
// connection on once its handshake has finished, and passes closes and resets on.
class TlsFront {
public:
    // Whether fakes should use a front in this run.
    static bool wanted();
    // Returns once the front has stopped listening.
    ~TlsFront();

    // Asks the front to serve TLS for the fake listening on plainPort; the port clients
    // connect to, or 0 (with errorString()) when the front cannot be reached. The front
    // serves as long as this object lives.
    quint16 open(quint16 plainPort, ServerIdentity identity, bool offerHttp2);
    QString errorString() const { return error_; }
    // While on, new connections are held and their TLS handshake is never answered.
    void setStallHandshakes(bool stall);

private:
    std::unique_ptr<QTcpSocket> control_;
    QString error_;
};

} // namespace quorlin::test
