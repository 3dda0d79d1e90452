#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/core/app_preferences.h"
#include "app/core/usage_counts.h"
#include "app/net/http_exchange.h"
#include "app/net/keep_alive_client.h"
#include "app/services/google_ai_wire.h"

namespace quorlin {

// Where and how the service reaches Google. The defaults are the real services; tests
// pass local servers, short limits and a TLS configuration that trusts their authority.
struct GoogleAiConnection {
    QUrl speechOrigin = QUrl(QStringLiteral("https://speech.googleapis.com"));
    QUrl geminiOrigin = QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    // From issuing the request until the connection (TLS included) is established.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // From then until the status line and headers arrive; reading the body is not limited.
    std::chrono::milliseconds responseStartTimeout = std::chrono::seconds(40);
    QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
    // Connections kept open between requests (a session's); none: a connection of its
    // own for every request.
    std::shared_ptr<net::KeepAliveClient> client;
    // Hears what each request asks of the services: once when it is sent (failed requests
    // count too), and once more with what its answer adds; none: nobody counts.
    std::function<void(const UsageCounts&)> onUsage;
};

// The response object of an exchange with `url`, or a failure (quorlin::Exception) whose
// text shows none of `keyForms` (see keyFormsToMask).
nlohmann::json interpretOutcome(const net::ExchangeResult& outcome, const QUrl& url, const QStringList& keyForms);

// The client of Google's speech recognition, translation and speech synthesis, and of
// the chat-completions endpoint the user may choose for translation. Every request is
// one JSON object sent by HTTPS POST, on the connection's kept client or on a connection
// of its own, exactly once: a dropped connection fails it and it is never sent again. Failures are raised as
// quorlin::Exception, and no failure text ever contains a key.
//
// The preferences are read when a request is built, so `preferences` must outlive the
// calls; a request in flight needs nothing of the service, which may be destroyed
// before its reply arrives.
class GoogleAiService {
public:
    GoogleAiService(const AppPreferences& preferences, QString googleCloudApiKey, QString customApiKey,
                    GoogleAiConnection connection = {});

    // Sends `body` to `url` and returns the response object. `apiKey` travels in the
    // header "x-goog-api-key", `bearer` as "authorization: Bearer ..."; empty ones are
    // left out.
    QCoro::Task<nlohmann::json> postJson(QUrl url, nlohmann::ordered_json body, QString apiKey = {},
                                         QString bearer = {}) const;

    // Cloud Speech-to-Text with speaker diarization and word time offsets for one
    // utterance of 16-bit mono PCM at 16 kHz, the glossary's terms as phrase hints; the
    // response object unchanged.
    QCoro::Task<nlohmann::json> recognize(QByteArray audio) const;

    // The translation of `text` from the source into the target language, trimmed;
    // empty when the service gives none. The instruction carries the glossary; `earlier`
    // lines of the session, when given, go along as context.
    QCoro::Task<QString> translate(QString text, QList<TranslationTurn> earlier = {}) const;

    // Speech for `text` in the male style ("MALE") or the female one (anything else),
    // spoken by `voice` or, when it is empty, by the gender's standard voice: the decoded
    // audio as delivered, 16-bit mono PCM at 24 kHz, perhaps behind a WAVE header.
    QCoro::Task<QByteArray> synthesize(QString text, QString gender, QString voice = {}) const;

    // The English name of a language code, or the code itself when it is unknown.
    static QString languageName(const QString& code);

private:
    const AppPreferences* preferences_;
    QString googleCloudApiKey_;
    QString customApiKey_;
    GoogleAiConnection connection_;
};

} // namespace quorlin
