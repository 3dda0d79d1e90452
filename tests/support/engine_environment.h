#pragma once

#include <QUrl>

#include "app/engine/live_dubbing_engine.h"
#include "tests/support/test_tls.h"

namespace quorlin::test {

// An engine environment that reaches the local fakes over TLS trusting the test authority:
// Google's services at `servicesOrigin` and the Live API at `studioServer` (none: left at
// its default, for runs that never take that path).
inline EngineEnvironment fakeServicesEnvironment(const QUrl& servicesOrigin, const QUrl& studioServer = {})
{
    EngineEnvironment environment;
    environment.services.speechOrigin = servicesOrigin;
    environment.services.geminiOrigin = servicesOrigin;
    environment.services.tlsConfiguration = clientTlsConfigurationTrustingTestAuthority();
    if (!studioServer.isEmpty()) {
        environment.studioServer = studioServer;
        environment.studioTls = clientTlsConfigurationTrustingTestAuthority();
    }
    return environment;
}

} // namespace quorlin::test
