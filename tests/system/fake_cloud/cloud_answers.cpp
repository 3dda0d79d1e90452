/*
 * Answers the requests that reach the fake Google services with what the script lists, and logs
 * each of them. The scripted handlers parse the body, check the key, work out the status, write
 * the log entry and only then return, so refused requests are logged too. A refused request does
 * not advance the counters that pick the next scripted answer. The handlers hold a pointer to this
 * object, which therefore has to stay alive and in place while the services can still call them.
 */
#include "tests/system/fake_cloud/cloud_answers.h"

#include <string>

#include "tests/system/fake_cloud/pcm_audio.h"

namespace quorlin::fakecloud {

using nlohmann::json;
using test::FakeEndpoint;
using test::FakeResponse;
using test::RecordedRequest;
namespace shapes = test::google_shapes;

namespace {

// Samples per second, given both to the tone generator and to the WAVE writer; if the two
// differed, pitch and length would change on playback. A tone of 0.5 s takes 12000 samples.
constexpr int synthesisRate = 24000;

// A refused key has the same status and code as a broken body, so only the message tells a client
// which of the two it was.
FakeResponse invalidKey()
{
    return FakeResponse::json(shapes::error(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                                            QStringLiteral("INVALID_ARGUMENT")),
                              400);
}

FakeResponse invalidBody()
{
    return FakeResponse::json(
        shapes::error(400, QStringLiteral("Invalid JSON payload received."), QStringLiteral("INVALID_ARGUMENT")), 400);
}

// The body as JSON; null when it is not JSON.
json bodyJson(const RecordedRequest& request)
{
    // With exceptions switched off, bad input yields a discarded value. Callers must test
    // is_discarded(), as is_null() is false for it.
    return json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
}

// A text found at a JSON pointer; empty when absent or not a text.
std::string textAt(const json& body, const char* path)
{
    const json::json_pointer pointer(path);
    // The checks run in this order so that at() and get() are reached only for a text that exists;
    // a request of another shape gives an empty string and no exception.
    if (body.is_discarded() || !body.contains(pointer) || !body.at(pointer).is_string())
        return {};
    return body.at(pointer).get<std::string>();
}

// The text to translate: the last user part of a generateContent request, or the last
// user message of a chat-completions request; the whole body when neither is there.
std::string textToTranslate(const json& body, const RecordedRequest& request)
{
    if (!body.is_discarded() && body.is_object()) {
        const auto contents = body.find("contents");
        if (contents != body.end() && contents->is_array() && !contents->empty()) {
            // Earlier entries are the conversation so far, so the last one is used, whatever its
            // role says. Only its first part is read.
            const std::string text = textAt(contents->back(), "/parts/0/text");
            if (!text.empty())
                return text;
        }
        const auto messages = body.find("messages");
        if (messages != body.end() && messages->is_array() && !messages->empty()) {
            const std::string text = textAt(messages->back(), "/content");
            if (!text.empty())
                return text;
        }
    }
    // Logging the raw body keeps a request of unknown shape visible to whoever reads the log.
    return request.body.toStdString();
}

} // namespace

CloudAnswers::CloudAnswers(test::FakeGoogleServices& services, const Script& script, EventLog& log)
    : script_(script), log_(log)
{
    services.setHandler(FakeEndpoint::SpeechRecognize, [this](const RecordedRequest& r) { return recognize(r); });
    // generateContent and chat-completions share one handler and one counter: if the first request
    // uses one and the second the other, they get the first and second scripted translation.
    services.setHandler(FakeEndpoint::GeminiGenerateContent, [this](const RecordedRequest& r) { return translate(r); });
    services.setHandler(FakeEndpoint::ChatCompletions, [this](const RecordedRequest& r) { return translate(r); });
    services.setHandler(FakeEndpoint::GeminiInteractions, [this](const RecordedRequest& r) { return synthesize(r); });
    services.setUnexpectedHandler([this](const RecordedRequest& r) { return unexpected(r); });
}

bool CloudAnswers::keyAccepted(const RecordedRequest& request) const
{
    // A script without a key accepts every request, including one that carries no key.
    if (!script_.key)
        return true;
    // The header wins over the query: with a wrong key in the header, a right one in the URL does
    // not help.
    const QString key = request.hasHeader("x-goog-api-key") ? QString::fromUtf8(request.header("x-goog-api-key"))
                                                            : request.queryValue(QStringLiteral("key"));
    return key == *script_.key;
}

FakeResponse CloudAnswers::recognize(const RecordedRequest& request)
{
    const json body = bodyJson(request);
    // Decoding stops at the first illegal character and the result then tests false, which makes
    // the request invalid. Absent content decodes to no bytes and still counts as valid, so it
    // shows up in the log as audioBytes 0.
    const auto audio = QByteArray::fromBase64Encoding(QByteArray::fromStdString(textAt(body, "/audio/content")),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    const bool valid = !body.is_discarded() && audio;
    const bool keyOk = keyAccepted(request);
    const int status = keyOk && valid ? 200 : 400;
    log_.write("recognize", {{"status", status},
                             {"audioBytes", audio.decoded.size()},
                             {"audioRms", rms(audio.decoded)},
                             {"languageCode", textAt(body, "/config/languageCode")}});
    if (!keyOk)
        return invalidKey();
    if (!valid)
        return invalidBody();
    // The counter moves only here, past both refusals, so a client that retries after a 400 still
    // gets the answer meant for it.
    const auto* words = answerInTurn(script_.recognize, recognized_++);
    // No scripted answers at all and a scripted empty word list both give a bare {}, a success in
    // which nothing was recognized.
    if (!words || words->empty())
        return FakeResponse::json(json::object());
    return FakeResponse::json(shapes::recognizeResponse(*words));
}

FakeResponse CloudAnswers::translate(const RecordedRequest& request)
{
    // Chat-completions requests carry their own provider's key, not Google's.
    const bool chat = request.path.endsWith("/chat/completions");
    const json body = bodyJson(request);
    const bool keyOk = chat || keyAccepted(request);
    QString answer;
    if (keyOk && !body.is_discarded()) {
        // With no translations in the script the answer stays empty and the request still succeeds
        // with 200.
        if (const QString* scripted = answerInTurn(script_.translate, translated_++))
            answer = *scripted;
    }
    // Has to agree with the returns below, because the log entry is written before them.
    const int status = !keyOk || body.is_discarded() ? 400 : 200;
    log_.write("translate",
               {{"status", status}, {"text", textToTranslate(body, request)}, {"answer", answer.toStdString()}});
    if (!keyOk)
        return invalidKey();
    if (body.is_discarded())
        return invalidBody();
    return FakeResponse::json(chat ? shapes::chatCompletion(answer) : shapes::geminiText(answer));
}

FakeResponse CloudAnswers::synthesize(const RecordedRequest& request)
{
    const json body = bodyJson(request);
    const bool keyOk = keyAccepted(request);
    // Stays at Tone's own defaults, 440 Hz for 0.5 s, when the script lists no speech; a refused
    // request logs that default hz as well.
    Tone tone;
    if (keyOk && !body.is_discarded()) {
        if (const Tone* scripted = answerInTurn(script_.synthesize, synthesized_++))
            tone = *scripted;
    }
    const int status = !keyOk || body.is_discarded() ? 400 : 200;
    log_.write("synthesize", {{"status", status},
                              {"voice", textAt(body, "/generation_config/speech_config/0/voice")},
                              {"text", textAt(body, "/input/0/content/0/text")},
                              {"hz", tone.hz}});
    if (!keyOk)
        return invalidKey();
    if (body.is_discarded())
        return invalidBody();
    // Asked for audio/l16 the service may still answer with a WAVE file; the harder case.
    json answer = shapes::interactionsAudio(waveFile(sineTone(tone.hz, tone.seconds, synthesisRate), synthesisRate));
    // Names the container really sent, so a client that goes by the type looks for a WAVE header
    // and does not play it as samples.
    answer["steps"][0]["content"][0]["mime_type"] = "audio/wav";
    return FakeResponse::json(answer);
}

// Logged under an event of its own, so a call to an address the fake does not serve can be found
// in the log.
FakeResponse CloudAnswers::unexpected(const RecordedRequest& request)
{
    log_.write("unexpected", {{"method", request.method.toStdString()}, {"path", request.path.toStdString()}});
    return FakeResponse::json(
        shapes::error(404, QStringLiteral("Requested entity was not found."), QStringLiteral("NOT_FOUND")), 404);
}

} // namespace quorlin::fakecloud
