#include "app/services/google_ai_service.h"

#include <utility>

#include <QNetworkRequest>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/persian_texts.h"
#include "app/net/http_exchange.h"
#include "app/services/google_ai_wire.h"
#include "channel/pcm_length.h"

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

void report(const std::function<void(const UsageCounts&)>& onUsage, const UsageCounts& usage)
{
    if (onUsage)
        onUsage(usage);
}

qint64 characters(const QString& instruction, const QString& text, const QList<TranslationTurn>& earlier)
{
    qint64 count = instruction.size() + text.size();
    for (const TranslationTurn& turn : earlier)
        count += turn.source.size() + turn.translation.size();
    return count;
}

// The translation's exchange, counted: the request with its characters when it is sent;
// then, when the answer gives the tokens, the tokens in place of the characters, or else
// the characters of the translation.
QCoro::Task<QString> countedTranslation(GoogleAiConnection connection, QUrl url, QByteArray payload, QString bearer,
                                        bool custom, qint64 inputCharacters)
{
    const auto usageOf = [custom](UsageCounts& usage) -> TranslationUsage& {
        return custom ? usage.custom : usage.gemini;
    };
    UsageCounts sent;
    usageOf(sent).requests = 1;
    usageOf(sent).inputCharacters = inputCharacters;
    report(connection.onUsage, sent);

    nlohmann::json response;
    QString translation;
    std::exception_ptr failure;
    try {
        response = co_await sendJson(connection, url, payload, QString(), bearer);
        translation = custom ? chatCompletionsTranslationText(response) : geminiTranslationText(response);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<TokenCount> tokens = custom ? chatCompletionsTokenCount(response) : geminiTokenCount(response);
    UsageCounts answered;
    if (tokens) {
        usageOf(answered).inputCharacters = -inputCharacters;
        usageOf(answered).inputTokens = tokens->input;
        usageOf(answered).outputTokens = tokens->output;
    } else {
        usageOf(answered).outputCharacters = translation.size();
    }
    if (answered != UsageCounts())
        report(connection.onUsage, answered);
    if (failure)
        std::rethrow_exception(failure);
    co_return translation;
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
    UsageCounts sent;
    sent.recognitionRequests = 1;
    sent.recognitionSeconds = channel::pcmSeconds(audio.size(), channel::audioSampleRate);
    report(connection_.onUsage, sent);
    nlohmann::json response = co_await sendJson(connection_, url, payload, QString(), QString());
    co_return response;
}

QCoro::Task<QString> GoogleAiService::translate(QString text, QList<TranslationTurn> earlier) const
{
    const AppPreferences& preferences = *preferences_;
    const QString instruction =
        instructionWithAids(translationInstruction(preferences.sourceLanguage, preferences.targetLanguage),
                            parseGlossary(preferences.glossary), !earlier.isEmpty());
    if (preferences.provider == Provider::Custom) {
        if (customApiKey_.isEmpty())
            throw Exception(persian::missingCustomKey());
        const QUrl url = chatCompletionsUrl(preferences.customEndpoint);
        const QByteArray payload =
            serializeBody(chatCompletionsRequest(preferences.customModel, instruction, text, earlier));
        // Nothing of the service is touched once the request is on its way.
        QString translation = co_await countedTranslation(connection_, url, payload, customApiKey_, true,
                                                          characters(instruction, text, earlier));
        co_return translation;
    }

    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingGoogleKey());
    const QUrl url = geminiTranslateUrl(connection_.geminiOrigin, googleCloudApiKey_);
    const QByteArray payload = serializeBody(geminiTranslateRequest(instruction, text, earlier));
    QString translation = co_await countedTranslation(connection_, url, payload, QString(), false,
                                                      characters(instruction, text, earlier));
    co_return translation;
}

QCoro::Task<QByteArray> GoogleAiService::synthesize(QString text, QString gender, QString voice) const
{
    if (googleCloudApiKey_.isEmpty())
        throw Exception(persian::missingSynthesisKey());
    const QUrl url = interactionsUrl(connection_.geminiOrigin);
    const QByteArray payload = serializeBody(synthesizeRequest(text, gender, voice));
    UsageCounts sent;
    sent.synthesisRequests = 1;
    sent.synthesisCharacters = text.size();
    report(connection_.onUsage, sent);
    // Nothing of the service is touched once the request is on its way.
    const auto onUsage = connection_.onUsage;
    const nlohmann::json response = co_await sendJson(connection_, url, payload, googleCloudApiKey_, QString());
    QByteArray audio = synthesizedAudio(response);
    UsageCounts spoken;
    spoken.synthesisSeconds = channel::pcmSeconds(audio.size(), channel::platform::PlayPcm::dubSampleRate);
    report(onUsage, spoken);
    co_return audio;
}

} // namespace quorlin
