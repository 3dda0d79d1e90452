#include "app/studio/studio_wire.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/core/google_models.h"
#include "app/core/json_member.h"
#include "app/core/json_text.h"

namespace quorlin {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The member under its camel-case name, or under its snake-case name when the former
// is absent or null; nullptr when neither holds a value.
const json* member(const json& object, const char* camelCase, const char* snakeCase)
{
    const json* found = jsonMember(object, camelCase);
    return found ? found : jsonMember(object, snakeCase);
}

// The "text" of a transcription object when it has a non-empty text form.
std::optional<QString> transcriptionText(const json* transcription)
{
    QString value = jsonTextForm(transcription ? jsonMember(*transcription, "text") : nullptr);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

bool isTrue(const json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// How long the server keeps a connection after its goAway: a duration in seconds such as
// "55s" or "1.5s"; a minute when it does not say.
std::chrono::milliseconds timeLeftOf(const json& goAway)
{
    if (const json* left = member(goAway, "timeLeft", "time_left"); left && left->is_string()) {
        QString text = QString::fromStdString(left->get<std::string>()).trimmed();
        if (text.endsWith(QLatin1Char('s')))
            text.chop(1);
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        if (ok && seconds >= 0)
            return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }
    return std::chrono::minutes(1);
}

// The decoded audio of the turn's parts, in order, up to the first that is not base64.
void readAudioParts(const json& content, StudioServerMessage& message)
{
    const json* turn = member(content, "modelTurn", "model_turn");
    const json* parts = turn ? jsonMember(*turn, "parts") : nullptr;
    if (!parts || !parts->is_array())
        return;
    for (const json& part : *parts) {
        const json* inlineData = member(part, "inlineData", "inline_data");
        const json* data = inlineData ? jsonMember(*inlineData, "data") : nullptr;
        if (!data || !data->is_string())
            continue;
        const auto& base64 = data->get_ref<const std::string&>();
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(base64.data(), static_cast<qsizetype>(base64.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            message.audioUnreadable = true;
            return;
        }
        message.audio.append(std::move(*decoded));
    }
}

} // namespace

QUrl studioEndpoint(const QUrl& server, const QString& apiKey)
{
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(server.host());
    url.setPort(server.port());
    url.setPath(QStringLiteral("/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent"));
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), QUrl::StrictMode);
    return url;
}

QString studioSetupMessage(const QString& targetCode)
{
    ordered_json translationConfig;
    translationConfig["targetLanguageCode"] = targetCode.toStdString();
    translationConfig["echoTargetLanguage"] = false;
    ordered_json generationConfig;
    generationConfig["responseModalities"] = ordered_json::array({"AUDIO"});
    generationConfig["translationConfig"] = std::move(translationConfig);
    ordered_json setup;
    setup["model"] = std::string("models/") + models::studioTranslation;
    setup["generationConfig"] = std::move(generationConfig);
    setup["inputAudioTranscription"] = ordered_json::object();
    setup["outputAudioTranscription"] = ordered_json::object();
    ordered_json message;
    message["setup"] = std::move(setup);
    return QString::fromStdString(message.dump());
}

QString studioAudioMessage(const QByteArray& pcm)
{
    ordered_json chunk;
    chunk["mimeType"] = "audio/pcm;rate=16000";
    chunk["data"] = pcm.toBase64().toStdString();
    ordered_json realtimeInput;
    realtimeInput["mediaChunks"] = ordered_json::array({std::move(chunk)});
    ordered_json message;
    message["realtimeInput"] = std::move(realtimeInput);
    return QString::fromStdString(message.dump());
}

std::optional<StudioServerMessage> readStudioMessage(const QByteArray& utf8, bool binary)
{
    // Text messages arrive decoded already.
    if (binary && !strictUtf8(utf8))
        throw std::runtime_error("the binary message is not valid UTF-8");
    const JsonReading reading =
        readBoundedJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (reading.fault == JsonReading::Fault::TooDeep)
        throw std::runtime_error("the message is nested too deeply");
    if (reading.fault == JsonReading::Fault::NotJson)
        throw std::runtime_error(reading.parserMessage);
    const json& parsed = reading.value;
    if (!parsed.is_object())
        return std::nullopt;

    StudioServerMessage message;
    if (const json* error = jsonMember(parsed, "error")) {
        if (error->is_object()) {
            const json* text = jsonMember(*error, "message");
            message.error = text ? jsonTextForm(text) : QStringLiteral("Google Live API error.");
        } else {
            message.error = jsonTextForm(error);
        }
        return message;
    }
    // A null confirmation confirms too.
    if (parsed.contains("setupComplete") || parsed.contains("setup_complete")) {
        message.setupComplete = true;
        return message;
    }
    if (const json* goAway = member(parsed, "goAway", "go_away")) {
        message.goAway = goAway->is_object() ? timeLeftOf(*goAway) : std::chrono::minutes(1);
        return message;
    }
    const json* content = member(parsed, "serverContent", "server_content");
    if (!content || !content->is_object())
        return message;
    message.heard = transcriptionText(member(*content, "inputTranscription", "input_transcription"));
    message.spoken = transcriptionText(member(*content, "outputTranscription", "output_transcription"));
    readAudioParts(*content, message);
    message.turnComplete =
        !message.audioUnreadable && (isTrue(*content, "turnComplete") || isTrue(*content, "turn_complete"));
    return message;
}

} // namespace quorlin
