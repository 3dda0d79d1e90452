#pragma once

// TLS material for the local fake servers: a test certificate authority that clients
// trust explicitly (certificate errors are never ignored) and server identities.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace quorlin::test {

enum class ServerIdentity {
    Trusted,   // signed by the test authority for localhost, 127.0.0.1 and Google's host names
    WrongName, // signed by the test authority, but for wrong.example only
    Untrusted, // self-signed for the right names
};

QSslCertificate testAuthorityCertificate();
QString testAuthorityPemPath();

// A server configuration presenting the given identity.
QSslConfiguration serverTlsConfiguration(ServerIdentity identity = ServerIdentity::Trusted);

// The default client configuration with the test authority added to the trusted ones.
QSslConfiguration clientTlsConfigurationTrustingTestAuthority();

} // namespace quorlin::test
