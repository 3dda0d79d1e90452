#pragma once

#include <QUrl>

#include "app/engine/live_dubbing_engine.h"
#include "tests/support/test_tls.h"

namespace quorlin::test {

// An engine environment that reaches the local fakes over TLS trusting the test authority:
// Google's services at `servicesOrigin` and the Live API at `liveServer` (none: left at
// its default, for runs that never take that path).
inline EngineEnvironment fakeServicesEnvironment(const QUrl& servicesOrigin, const QUrl& liveServer = {})
{
    EngineEnvironment environment;
    environment.services.speechOrigin = servicesOrigin;
    environment.services.geminiOrigin = servicesOrigin;
    environment.services.tlsConfiguration = clientTlsConfigurationTrustingTestAuthority();
    if (!liveServer.isEmpty()) {
        environment.liveServer = liveServer;
        environment.liveTls = clientTlsConfigurationTrustingTestAuthority();
    }
    return environment;
}

} // namespace quorlin::test
