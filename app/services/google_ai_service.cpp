#include "app/services/google_ai_service.h"

#include <memory>
#include <optional>
#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/persian_texts.h"
#include "app/net/send_once.h"
#include "app/services/google_ai_wire.h"

namespace quorlin {

namespace {

// What came back for one request: a complete HTTP response, or the text of the
// transport failure that prevented one.
struct HttpOutcome {
    int status = 0;
    QByteArray body;
    QString failure;
};

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Closes the reply forcibly if it is still running; deleted later because the reply may
// be emitting the signal that resumed the request.
struct ReplyCloser {
    void operator()(QNetworkReply* reply) const
    {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

QString describeLimit(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QString::number(limit.count() / 1000) + QStringLiteral(" s");
    return QString::number(limit.count()) + QStringLiteral(" ms");
}

QString authorityOf(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

// The connection limit runs from issuing the request until TLS is established (for a
// plain connection: until the request is written); the response limit runs from there
// until the status line and headers arrive. The body is not limited. On expiry the reply
// is aborted from the event loop, never inside the timer's own signal.
class ReplyDeadlines {
public:
    ReplyDeadlines(QNetworkReply* reply, std::chrono::milliseconds connectLimit,
                   std::chrono::milliseconds responseLimit)
        : connectLimit_(connectLimit), responseLimit_(responseLimit)
    {
        connectTimer_.setSingleShot(true);
        connectTimer_.setTimerType(Qt::PreciseTimer);
        responseTimer_.setSingleShot(true);
        responseTimer_.setTimerType(Qt::PreciseTimer);

        QObject::connect(&connectTimer_, &QTimer::timeout, reply, [this, reply] { expire(reply, Expired::Connect); });
        QObject::connect(&responseTimer_, &QTimer::timeout, reply, [this, reply] { expire(reply, Expired::Response); });
        QObject::connect(reply, &QNetworkReply::encrypted, &connectTimer_, [this] { connectionEstablished(); });
        QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer_, [this] { connectionEstablished(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &responseTimer_, [this] {
            connectionEstablished();
            responseTimer_.stop();
            headersArrived_ = true;
        });
        connectTimer_.start(connectLimit_);
    }

    // The failure text when a limit expired and ended the request.
    std::optional<QString> expiredFailure(const QUrl& url) const
    {
        switch (expired_) {
        case Expired::Connect:
            return QStringLiteral("No connection to ") + authorityOf(url) + QStringLiteral(" within ")
                + describeLimit(connectLimit_) + QLatin1Char('.');
        case Expired::Response:
            return QStringLiteral("No response from ") + authorityOf(url) + QStringLiteral(" within ")
                + describeLimit(responseLimit_) + QLatin1Char('.');
        case Expired::None:
            break;
        }
        return std::nullopt;
    }

private:
    enum class Expired { None, Connect, Response };

    void connectionEstablished()
    {
        if (!connectTimer_.isActive())
            return;
        connectTimer_.stop();
        if (!headersArrived_)
            responseTimer_.start(responseLimit_);
    }

    void expire(QNetworkReply* reply, Expired which)
    {
        if (expired_ != Expired::None)
            return;
        expired_ = which;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    std::chrono::milliseconds connectLimit_;
    std::chrono::milliseconds responseLimit_;
    QTimer connectTimer_;
    QTimer responseTimer_;
    Expired expired_ = Expired::None;
    bool headersArrived_ = false;
};

QNetworkRequest buildRequest(const GoogleAiConnection& connection, const QUrl& url, const QString& apiKey,
                             const QString& bearer)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(connection.tlsConfiguration);
    // A redirect is answered like any other non-2xx status: the request, key included,
    // never follows it elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("accept", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("authorization", "Bearer " + bearer.toUtf8());
    if (!apiKey.isEmpty())
        request.setRawHeader("x-goog-api-key", apiKey.toUtf8());
    return request;
}

// Errors that mean no complete HTTP response arrived (as opposed to the errors Qt
// derives from a 4xx or 5xx status, whose response is complete).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

HttpOutcome readOutcome(QNetworkReply* reply, const ReplyDeadlines& deadlines, const QUrl& url)
{
    HttpOutcome outcome;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        if (auto expired = deadlines.expiredFailure(url)) {
            outcome.failure = *expired;
            return outcome;
        }
    }
    if (error != QNetworkReply::NoError && (!status.isValid() || isTransportError(error))) {
        const QString reason = net::transportFailureReason(*reply);
        // Qt's texts ("Connection refused") do not say which service could not be reached.
        outcome.failure = QStringLiteral("Could not reach ") + authorityOf(url) + QStringLiteral(": ") + reason;
        return outcome;
    }
    outcome.status = status.toInt();
    outcome.body = reply->readAll();
    return outcome;
}

QCoro::Task<HttpOutcome> exchange(GoogleAiConnection connection, QUrl url, QByteArray payload, QString apiKey,
                                  QString bearer)
{
    const QNetworkRequest request = buildRequest(connection, url, apiKey, bearer);
    // A client of its own for this one request: nothing is shared or reused.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    manager->setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply, ReplyCloser> reply(net::sendOnce(*manager, request, "POST", std::move(payload)));
    const ReplyDeadlines deadlines(reply.get(), connection.connectTimeout, connection.responseStartTimeout);

    QNetworkReply* pending = reply.get();
    co_await pending;
    co_return readOutcome(pending, deadlines, url);
}

// Turns the outcome into the response object or a failure whose text shows no key.
nlohmann::json interpretOutcome(const HttpOutcome& outcome, const QUrl& url, const QStringList& keyForms)
{
    if (!outcome.failure.isEmpty())
        throw Exception(maskKeys(outcome.failure, keyForms));
    nlohmann::json response;
    try {
        response = parseResponseBody(outcome.body, authorityOf(url), outcome.status);
    } catch (const Exception& e) {
        throw Exception(maskKeys(e.message(), keyForms));
    }
    if (outcome.status >= 200 && outcome.status <= 299)
        return response;
    throw Exception(maskKeys(errorMessageForStatus(outcome.status, response), keyForms));
}

// The whole exchange with copies of everything it needs, so that it outlives the service.
QCoro::Task<nlohmann::json> sendJson(GoogleAiConnection connection, QUrl url, QByteArray payload, QString apiKey,
                                     QString bearer)
{
    const QStringList keyForms = keyFormsToMask(url, apiKey, bearer);
    HttpOutcome outcome = co_await exchange(std::move(connection), url, std::move(payload), apiKey, bearer);
    co_return interpretOutcome(outcome, url, keyForms);
}

} // namespace

GoogleAiService::GoogleAiService(const AppPreferences& preferences, QString googleCloudApiKey, QString customApiKey,
                                 GoogleAiConnection connection)
    : preferences_(&preferences)
    , googleCloudApiKey_(std::move(googleCloudApiKey))
    , customApiKey_(std::move(customApiKey))
    , connection_(std::move(connection))
{
}

QString GoogleAiService::languageName(const QString& code)
{
    return quorlin::languageName(code);
}

QCoro::Task<nlohmann::json> GoogleAiService::postJson(QUrl url, nlohmann::ordered_json body, QString apiKey,
                                                      QString bearer) const
{
    return sendJson(connection_, std::move(url), serializeBody(body), std::move(apiKey), std::move(bearer));
}

QCoro::Task<nlohmann::json> GoogleAiService::recognize(QByteArray audio) const
{
    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingGoogleKey());
    const QUrl url = recognizeUrl(connection_.speechOrigin, googleCloudApiKey_);
    const QByteArray payload = recognizeRequestBody(audio, preferences_->sourceLanguage);
    nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), QString());
    co_return response;
}

QCoro::Task<QString> GoogleAiService::translate(QString text) const
{
    const AppPreferences& preferences = *preferences_;
    const QString instruction = translationInstruction(preferences.sourceLanguage, preferences.targetLanguage);
    if (isCustomProvider(preferences.provider)) {
        if (customApiKey_.isEmpty())
            throw Exception(persian::missingCustomKey());
        const QUrl url = chatCompletionsUrl(preferences.customEndpoint);
        const QByteArray payload = serializeBody(chatCompletionsRequest(preferences.customModel, instruction, text));
        // Nothing of the service is touched once the request is on its way.
        const nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), customApiKey_);
        co_return chatCompletionsTranslationText(response);
    }

    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingGoogleKey());
    const QUrl url = geminiTranslateUrl(connection_.geminiOrigin, googleCloudApiKey_);
    const QByteArray payload = serializeBody(geminiTranslateRequest(instruction, text));
    const nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), QString());
    co_return geminiTranslationText(response);
}

QCoro::Task<QByteArray> GoogleAiService::synthesize(QString text, QString gender) const
{
    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingSynthesisKey());
    const QUrl url = interactionsUrl(connection_.geminiOrigin);
    const QByteArray payload = serializeBody(synthesizeRequest(text, gender));
    const nlohmann::json response = co_await sendJson(connection_, url, payload, googleCloudApiKey_, QString());
    co_return synthesizedAudio(response);
}

} // namespace quorlin
