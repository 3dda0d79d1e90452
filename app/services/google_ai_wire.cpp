#include "app/services/google_ai_wire.h"

#include <algorithm>

#include <QUrlQuery>

#include "app/core/exception.h"
#include "app/core/google_models.h"
#include "app/core/json_member.h"
#include "app/core/json_text.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/persian_texts.h"
#include "app/services/markdown_text.h"
#include "app/services/prebuilt_voices.h"
#include "channel/contract.h"

namespace quorlin {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

bool hasType(const json& element, const char* type)
{
    const json* value = jsonMember(element, "type");
    return value && value->is_string() && value->get_ref<const std::string&>() == type;
}

[[noreturn]] void failResponse(const QString& what)
{
    throw Exception(QStringLiteral("Unexpected response from the service: ") + what);
}

// A member that must be a list when it is present; null when it is missing or null.
const json* listMember(const json& object, const char* name)
{
    const json* value = jsonMember(object, name);
    if (value && !value->is_array())
        failResponse(QStringLiteral("\"%1\" is not a list.").arg(QLatin1String(name)));
    return value;
}

} // namespace

// --- Requests ---------------------------------------------------------------------

QUrl serviceUrl(const QUrl& origin, const QString& path, const QString& key)
{
    QUrl url = origin;
    url.setPath(path);
    if (key.isEmpty()) {
        url.setQuery(QString());
    } else {
        // Every character outside the unreserved set is percent-encoded, so '+', '&'
        // and '=' in a key stay part of the key.
        url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(key)), QUrl::StrictMode);
    }
    return url;
}

QUrl recognizeUrl(const QUrl& speechOrigin, const QString& key)
{
    return serviceUrl(speechOrigin, QStringLiteral("/v1/speech:recognize"), key);
}

QUrl geminiTranslateUrl(const QUrl& geminiOrigin, const QString& key)
{
    return serviceUrl(geminiOrigin,
                      QStringLiteral("/v1beta/models/%1:generateContent").arg(QLatin1String(models::translation)), key);
}

QUrl interactionsUrl(const QUrl& geminiOrigin)
{
    return serviceUrl(geminiOrigin, QStringLiteral("/v1beta/interactions"), QString());
}

QByteArray recognizeRequestBody(const QByteArray& audio, const QString& languageCode, const QStringList& phrases)
{
    ordered_json diarization = ordered_json::object();
    diarization["enableSpeakerDiarization"] = true;
    diarization["minSpeakerCount"] = 2;
    diarization["maxSpeakerCount"] = 4;

    ordered_json config = ordered_json::object();
    config["encoding"] = "LINEAR16";
    config["sampleRateHertz"] = channel::audioSampleRate;
    config["languageCode"] = utf8(languageCode);
    config["enableAutomaticPunctuation"] = true;
    config["enableWordTimeOffsets"] = true;
    config["diarizationConfig"] = std::move(diarization);
    config["model"] = models::recognition;
    if (!phrases.isEmpty()) {
        ordered_json list = ordered_json::array();
        for (const QString& phrase : phrases)
            list.push_back(utf8(phrase));
        ordered_json context = ordered_json::object();
        context["phrases"] = std::move(list);
        config["speechContexts"] = ordered_json::array({std::move(context)});
    }

    ordered_json content = ordered_json::object();
    content["content"] = "";
    ordered_json body = ordered_json::object();
    body["config"] = std::move(config);
    body["audio"] = std::move(content);

    // The audio is by far the largest part and base64 never needs escaping: it goes
    // straight into the empty "content" text, the last member, instead of through the
    // JSON writer character by character.
    const QByteArray frame = serializeBody(body);
    const QByteArray encoded = audio.toBase64();
    static constexpr qsizetype contentEnd = 3; // the closing "}} after the empty text
    Q_ASSERT(frame.endsWith("\"}}"));
    QByteArray text;
    text.reserve(frame.size() + encoded.size());
    text.append(frame.constData(), frame.size() - contentEnd);
    text.append(encoded);
    text.append(frame.constData() + frame.size() - contentEnd, contentEnd);
    return text;
}

QString translationInstruction(const QString& sourceLanguage, const QString& targetLanguage)
{
    return QStringLiteral("Translate the spoken text. Return only the translation, with no explanation. "
                          "Keep names and numbers accurate and keep the tone natural for voice dubbing.")
           + QStringLiteral(" Source language: ") + languageName(sourceLanguage) + QStringLiteral(". Target language: ")
           + languageName(targetLanguage) + QStringLiteral(".");
}

QString instructionWithAids(const QString& instruction, const QList<GlossaryEntry>& glossary, bool withContext)
{
    QString text = instruction;
    if (withContext)
        text += QStringLiteral(" The earlier messages are context that has already been translated: translate only "
                               "the last message.");
    if (!glossary.isEmpty()) {
        text += QStringLiteral("\nGlossary: translate each term on the left of \"=\" as given on its right.");
        for (const GlossaryEntry& entry : glossary)
            text += QLatin1Char('\n') + entry.term + QStringLiteral(" = ") + entry.translation;
    }
    return text;
}

QUrl chatCompletionsUrl(const QString& endpoint)
{
    static const QString suffix = QStringLiteral("/chat/completions");
    QString address = endpoint.trimmed();
    if (!address.endsWith(suffix)) {
        qsizetype end = address.size();
        while (end > 0 && address.at(end - 1) == QLatin1Char('/'))
            --end;
        address.truncate(end);
        address += suffix;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw Exception(url.errorString());
    return url;
}

namespace {

ordered_json geminiContent(const char* role, const QString& text)
{
    ordered_json textPart = ordered_json::object();
    textPart["text"] = utf8(text);
    ordered_json content = ordered_json::object();
    content["role"] = role;
    content["parts"] = ordered_json::array({std::move(textPart)});
    return content;
}

ordered_json chatMessage(const char* role, const QString& text)
{
    ordered_json message = ordered_json::object();
    message["role"] = role;
    message["content"] = utf8(text);
    return message;
}

} // namespace

ordered_json geminiTranslateRequest(const QString& instruction, const QString& text,
                                    const QList<TranslationTurn>& earlier)
{
    ordered_json instructionPart = ordered_json::object();
    instructionPart["text"] = utf8(instruction);
    ordered_json systemInstruction = ordered_json::object();
    systemInstruction["parts"] = ordered_json::array({std::move(instructionPart)});

    ordered_json contents = ordered_json::array();
    for (const TranslationTurn& turn : earlier) {
        contents.push_back(geminiContent("user", turn.source));
        contents.push_back(geminiContent("model", turn.translation));
    }
    contents.push_back(geminiContent("user", text));

    ordered_json generationConfig = ordered_json::object();
    generationConfig["temperature"] = 0.2;

    ordered_json body = ordered_json::object();
    body["systemInstruction"] = std::move(systemInstruction);
    body["contents"] = std::move(contents);
    body["generationConfig"] = std::move(generationConfig);
    return body;
}

ordered_json chatCompletionsRequest(const QString& model, const QString& instruction, const QString& text,
                                    const QList<TranslationTurn>& earlier)
{
    ordered_json messages = ordered_json::array({chatMessage("system", instruction)});
    for (const TranslationTurn& turn : earlier) {
        messages.push_back(chatMessage("user", turn.source));
        messages.push_back(chatMessage("assistant", turn.translation));
    }
    messages.push_back(chatMessage("user", text));

    ordered_json body = ordered_json::object();
    body["model"] = utf8(model);
    body["temperature"] = 0.2;
    body["messages"] = std::move(messages);
    return body;
}

ordered_json synthesizeRequest(const QString& text, const QString& gender, const QString& voice)
{
    const bool male = gender.toUpper() == QLatin1String("MALE");

    ordered_json annotation = ordered_json::object();
    annotation["type"] = "speech_metadata";
    annotation["style"] =
        male ? "Speak with a natural adult masculine voice." : "Speak with a natural adult feminine voice.";
    ordered_json content = ordered_json::object();
    content["type"] = "text";
    content["text"] = utf8(text);
    content["annotations"] = ordered_json::array({std::move(annotation)});
    ordered_json input = ordered_json::object();
    input["type"] = "user_input";
    input["content"] = ordered_json::array({std::move(content)});

    ordered_json responseFormat = ordered_json::object();
    responseFormat["type"] = "audio";
    responseFormat["mime_type"] = "audio/l16";
    responseFormat["sample_rate"] = channel::platform::PlayPcm::dubSampleRate;

    ordered_json speechConfig = ordered_json::object();
    speechConfig["voice"] = utf8(voice.isEmpty() ? standardVoice(gender) : voice);
    ordered_json generationConfig = ordered_json::object();
    generationConfig["speech_config"] = ordered_json::array({std::move(speechConfig)});

    ordered_json body = ordered_json::object();
    body["model"] = models::speech;
    body["input"] = ordered_json::array({std::move(input)});
    body["response_format"] = std::move(responseFormat);
    body["generation_config"] = std::move(generationConfig);
    return body;
}

QByteArray serializeBody(const ordered_json& body)
{
    const std::string text = body.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// --- Responses --------------------------------------------------------------------

json parseResponseBody(const QByteArray& body, const QString& host, int status)
{
    const auto unreadable = [&](const char* what) {
        return Exception(host + QStringLiteral(" answered HTTP ") + QString::number(status) + QStringLiteral(" with ")
                         + QLatin1String(what) + QLatin1Char('.'));
    };
    const std::optional<QString> text = strictUtf8(body);
    if (!text)
        throw unreadable("a body that is not valid UTF-8");
    if (text->isEmpty())
        return json::object();

    JsonReading reading = readBoundedJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (reading.fault == JsonReading::Fault::TooDeep)
        throw unreadable("JSON nested too deeply");
    if (reading.fault == JsonReading::Fault::NotJson)
        throw unreadable("a page that is not JSON");
    if (!reading.value.is_object())
        throw unreadable("JSON that is not an object");
    return std::move(reading.value);
}

QString errorMessageForStatus(int status, const json& response)
{
    const json* found = nullptr;
    if (const json* error = jsonMember(response, "error"); error && error->is_object())
        found = jsonMember(*error, "message");
    else
        found = jsonMember(response, "message");
    if (found)
        return jsonTextForm(found);
    return QStringLiteral("HTTP ") + QString::number(status);
}

QString geminiTranslationText(const json& response)
{
    const json* candidates = jsonMember(response, "candidates");
    if (!candidates || !candidates->is_array())
        return {};
    if (candidates->empty())
        failResponse(QStringLiteral("the list \"candidates\" is empty."));
    const json* content = jsonMember(candidates->front(), "content");
    if (!content || !content->is_object())
        return {};
    const json* parts = jsonMember(*content, "parts");
    if (!parts || !parts->is_array())
        return {};
    if (parts->empty())
        failResponse(QStringLiteral("the list \"parts\" is empty."));
    const json* text = jsonMember(parts->front(), "text");
    return withoutMarkdown(jsonTextForm(text)).trimmed();
}

QString chatCompletionsTranslationText(const json& response)
{
    const json* choices = listMember(response, "choices");
    if (!choices)
        return {};
    if (choices->empty())
        failResponse(QStringLiteral("the list \"choices\" is empty."));
    const json& first = choices->front();
    if (first.is_null())
        return {};
    if (!first.is_object())
        failResponse(QStringLiteral("the first choice is not an object."));
    const json* message = jsonMember(first, "message");
    if (!message)
        return {};
    if (!message->is_object())
        failResponse(QStringLiteral("\"message\" is not an object."));
    const json* content = jsonMember(*message, "content");
    return withoutMarkdown(jsonTextForm(content)).trimmed();
}

namespace {

// A count the service gave: a non-negative whole number, or none.
std::optional<qint64> countMember(const json& object, const char* name)
{
    const json* value = jsonMember(object, name);
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    if (!(number >= 0 && number < 1e15))
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<TokenCount> tokenCount(const json& response, const char* member, const char* input,
                                     std::initializer_list<const char*> outputs)
{
    const json* usage = jsonMember(response, member);
    if (!usage || !usage->is_object())
        return std::nullopt;
    const std::optional<qint64> prompt = countMember(*usage, input);
    if (!prompt)
        return std::nullopt;
    TokenCount count{*prompt, 0};
    for (const char* output : outputs)
        count.output += countMember(*usage, output).value_or(0);
    return count;
}

} // namespace

std::optional<TokenCount> geminiTokenCount(const json& response)
{
    return tokenCount(response, "usageMetadata", "promptTokenCount", {"candidatesTokenCount", "thoughtsTokenCount"});
}

std::optional<TokenCount> chatCompletionsTokenCount(const json& response)
{
    return tokenCount(response, "usage", "prompt_tokens", {"completion_tokens"});
}

namespace {

// The audio text of the latest "model_output" step; empty when there is none.
QString audioFromSteps(const json& response)
{
    const json* steps = listMember(response, "steps");
    if (!steps)
        return {};
    for (auto step = steps->crbegin(); step != steps->crend(); ++step) {
        if (!step->is_object() || !hasType(*step, "model_output"))
            continue;
        const json* content = listMember(*step, "content");
        if (!content)
            continue;
        for (auto item = content->crbegin(); item != content->crend(); ++item) {
            if (!item->is_object() || !hasType(*item, "audio"))
                continue;
            const json* data = jsonMember(*item, "data");
            QString audio = jsonTextForm(data);
            if (!audio.isEmpty())
                return audio;
        }
    }
    return {};
}

QString base64Failure(QByteArray::Base64DecodingStatus status)
{
    switch (status) {
    case QByteArray::Base64DecodingStatus::IllegalInputLength:
        return QStringLiteral("Invalid base64 audio data: the length is not valid.");
    case QByteArray::Base64DecodingStatus::IllegalCharacter:
        return QStringLiteral("Invalid base64 audio data: a character outside the base64 alphabet.");
    case QByteArray::Base64DecodingStatus::IllegalPadding:
        return QStringLiteral("Invalid base64 audio data: the padding is not valid.");
    case QByteArray::Base64DecodingStatus::Ok:
        break;
    }
    return QStringLiteral("Invalid base64 audio data.");
}

} // namespace

QByteArray synthesizedAudio(const json& response)
{
    QString audio;
    if (const json* output = jsonMember(response, "output_audio"); output && output->is_object()) {
        audio = jsonTextForm(jsonMember(*output, "data"));
    }
    if (audio.isEmpty())
        audio = audioFromSteps(response);
    if (audio.isEmpty())
        throw Exception(persian::noSynthesizedAudio());

    const auto decoded = QByteArray::fromBase64Encoding(audio.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Exception(base64Failure(decoded.decodingStatus));
    return decoded.decoded;
}

} // namespace quorlin
