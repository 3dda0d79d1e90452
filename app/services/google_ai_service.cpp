#include "app/services/google_ai_service.h"

#include <utility>

#include <QNetworkRequest>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/persian_texts.h"
#include "app/net/http_exchange.h"
#include "app/services/google_ai_wire.h"

namespace quorlin {

namespace {

QNetworkRequest buildRequest(const GoogleAiConnection& connection, const QUrl& url, const QString& apiKey,
                             const QString& bearer)
{
    // The exchange answers a redirect like any other non-2xx status: the request, key
    // included, never follows it elsewhere.
    QNetworkRequest request(url);
    request.setSslConfiguration(connection.tlsConfiguration);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("accept", "application/json");
    if (!bearer.isEmpty())
        request.setRawHeader("authorization", "Bearer " + bearer.toUtf8());
    if (!apiKey.isEmpty())
        request.setRawHeader("x-goog-api-key", apiKey.toUtf8());
    return request;
}

} // namespace

nlohmann::json interpretOutcome(const net::ExchangeResult& outcome, const QUrl& url, const QStringList& keyForms)
{
    if (!outcome.answered())
        throw Exception(maskKeys(outcome.failure, keyForms));
    nlohmann::json response;
    try {
        response = parseResponseBody(outcome.body, net::authorityOf(url), outcome.status);
    } catch (const Exception& e) {
        throw Exception(maskKeys(e.message(), keyForms));
    }
    if (outcome.status >= 200 && outcome.status <= 299)
        return response;
    throw Exception(maskKeys(errorMessageForStatus(outcome.status, response), keyForms));
}

namespace {

// The whole exchange with copies of everything it needs, so that it outlives the service.
QCoro::Task<nlohmann::json> sendJson(GoogleAiConnection connection, QUrl url, QByteArray payload, QString apiKey,
                                     QString bearer)
{
    const QStringList keyForms = keyFormsToMask(url, apiKey, bearer);
    QNetworkRequest request = buildRequest(connection, url, apiKey, bearer);
    const net::ExchangeLimits limits{connection.connectTimeout, connection.responseStartTimeout};
    net::ExchangeResult outcome;
    if (connection.client) {
        outcome =
            co_await connection.client->exchange(std::move(request), QByteArray("POST"), std::move(payload), limits);
    } else {
        outcome = co_await net::exchangeOnOwnClient(std::move(request), QByteArray("POST"), std::move(payload), limits);
    }
    co_return interpretOutcome(outcome, url, keyForms);
}

} // namespace

GoogleAiService::GoogleAiService(const AppPreferences& preferences, QString googleCloudApiKey, QString customApiKey,
                                 GoogleAiConnection connection)
    : preferences_(&preferences), googleCloudApiKey_(std::move(googleCloudApiKey)),
      customApiKey_(std::move(customApiKey)), connection_(std::move(connection))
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
    const QByteArray payload =
        recognizeRequestBody(audio, preferences_->sourceLanguage, glossaryTerms(parseGlossary(preferences_->glossary)));
    nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), QString());
    co_return response;
}

QCoro::Task<QString> GoogleAiService::translate(QString text, QList<TranslationTurn> earlier) const
{
    const AppPreferences& preferences = *preferences_;
    const QString instruction =
        instructionWithAids(translationInstruction(preferences.sourceLanguage, preferences.targetLanguage),
                            parseGlossary(preferences.glossary), !earlier.isEmpty());
    if (isCustomProvider(preferences.provider)) {
        if (customApiKey_.isEmpty())
            throw Exception(persian::missingCustomKey());
        const QUrl url = chatCompletionsUrl(preferences.customEndpoint);
        const QByteArray payload =
            serializeBody(chatCompletionsRequest(preferences.customModel, instruction, text, earlier));
        // Nothing of the service is touched once the request is on its way.
        const nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), customApiKey_);
        co_return chatCompletionsTranslationText(response);
    }

    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingGoogleKey());
    const QUrl url = geminiTranslateUrl(connection_.geminiOrigin, googleCloudApiKey_);
    const QByteArray payload = serializeBody(geminiTranslateRequest(instruction, text, earlier));
    const nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), QString());
    co_return geminiTranslationText(response);
}

QCoro::Task<QByteArray> GoogleAiService::synthesize(QString text, QString gender, QString voice) const
{
    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingSynthesisKey());
    const QUrl url = interactionsUrl(connection_.geminiOrigin);
    const QByteArray payload = serializeBody(synthesizeRequest(text, gender, voice));
    const nlohmann::json response = co_await sendJson(connection_, url, payload, googleCloudApiKey_, QString());
    co_return synthesizedAudio(response);
}

} // namespace quorlin
