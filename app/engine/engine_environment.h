#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "app/core/clock.h"
#include "app/core/usage_counts.h"
#include "app/engine/transcript_line.h"
#include "app/net/keep_alive_client.h"
#include "app/services/google_ai_service.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "channel/messenger.h"

namespace quorlin {

// Where an engine meets the world. The defaults reach Google's real services; tests
// pass local servers, a virtual clock and a TLS configuration that trusts them.
struct EngineEnvironment {
    channel::Messenger* messenger = nullptr; // required: the channels to the host
    Clock* clock = nullptr;                  // nullptr: the system clock
    GoogleAiConnection services;
    QUrl studioServer = GoogleAiStudioLiveSession::defaultServer();
    StudioSessionLimits studioLimits;
    QSslConfiguration studioTls = QSslConfiguration::defaultConfiguration();
    // Keep the services' connections open for the session, opened when it starts; off,
    // every request connects afresh (for comparison in benchmarks).
    bool keepConnections = true;
    // How often kept connections that the services closed are opened again in the
    // background; 0: never (for comparison in benchmarks).
    std::chrono::milliseconds keepWarmPeriod = net::KeepAliveClient::keepWarmPeriod;
    // Hears what the session asks of the services, as it is asked (see GoogleAiConnection).
    std::function<void(const UsageCounts&)> onUsage;
    // The text to stop with when the session may ask the services for nothing more; none
    // while it may. Asked before every request and every chunk streamed.
    std::function<std::optional<QString>()> usageStop;
    // The ids of the lines of every engine made with a copy of this environment, so that
    // the lines of one transcript never share an id.
    std::shared_ptr<LineIds> lineIds = std::make_shared<LineIds>();
};

} // namespace quorlin
