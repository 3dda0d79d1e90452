/*
 * Drives the fake studio server through callbacks set once in the constructor. A connection resets
 * the counters and the turn detector, its setup message is acknowledged or refused by the key's
 * validity, and audio then feeds the detector until a turn ends and the next scripted answer goes
 * out. The position in the script belongs to the whole run, not to one connection, so a client
 * that reconnects gets the next turn rather than the first. Each stage is also written to the
 * event log.
 */
#include "tests/system/fake_cloud/studio_answers.h"

#include <string>

#include "tests/system/fake_cloud/pcm_audio.h"

namespace quorlin::fakecloud {

using nlohmann::ordered_json;

namespace {

constexpr int inputRate = 16000;
constexpr int outputRate = 24000;
// 24000 * 2 / 5 = 9600 bytes, or 4800 samples. The size must stay even, or a sample would be split
// between two messages.
constexpr qsizetype outputPieceBytes = outputRate * 2 / 5; // 0.2 s

QByteArray compact(const ordered_json& message)
{
    return QByteArray::fromStdString(message.dump());
}

QByteArray transcription(const char* kind, const QString& text)
{
    ordered_json content = ordered_json::object();
    // A braced list of pairs with string keys becomes a JSON object, so the message reads
    // {"serverContent":{kind:{"text":...}}}.
    content[kind] = {{"text", text.toStdString()}};
    return compact({{"serverContent", content}});
}

QByteArray audioPiece(const QByteArray& pcm)
{
    ordered_json inlineData = ordered_json::object();
    inlineData["mimeType"] = "audio/pcm;rate=24000";
    inlineData["data"] = pcm.toBase64().toStdString();
    ordered_json part = ordered_json::object();
    part["inlineData"] = std::move(inlineData);
    ordered_json modelTurn = ordered_json::object();
    modelTurn["parts"] = ordered_json::array({std::move(part)});
    return compact({{"serverContent", {{"modelTurn", std::move(modelTurn)}}}});
}

std::string setupTargetCode(const QByteArray& setup)
{
    // The last argument turns exceptions off: malformed JSON gives a discarded value and, like a
    // missing or non-string member, an empty code.
    const auto parsed = ordered_json::parse(setup.constBegin(), setup.constEnd(), nullptr, false);
    const ordered_json::json_pointer pointer("/setup/generationConfig/translationConfig/targetLanguageCode");
    if (parsed.is_discarded() || !parsed.contains(pointer) || !parsed.at(pointer).is_string())
        return {};
    return parsed.at(pointer).get<std::string>();
}

} // namespace

StudioAnswers::StudioAnswers(test::FakeStudioServer& server, const Script& script, EventLog& log)
    : server_(server), script_(script), log_(log), turns_(script.studioQuietMs, inputRate)
{
    if (script_.key)
        server_.setExpectedApiKey(*script_.key);
    else
        server_.acceptAnyApiKey();
    server_.acceptAnyTargetCode();
    // The callbacks capture this, so the object has to stay at its address for as long as the
    // server may call them.
    server_.onConnect = [this](bool keyValid) { connected(keyValid); };
    server_.onSetup = [this](test::FakeStudioServer&) { setUp(); };
    server_.onAudio = [this](const QByteArray& pcm) { heard(pcm); };
    server_.onProblem = [this](const QString& problem) {
        // A wrong key is already in studio.connect, and its text would copy the key.
        if (problem.startsWith(QLatin1String("wrong key")))
            return;
        // Problems may quote whole audio messages: the start is enough to see what went wrong.
        log_.write("studio.problem", {{"problem", problem.left(300).toStdString()}});
    };
    server_.onDisconnected = [this](int code) { log_.write("studio.close", {{"code", code}}); };
}

void StudioAnswers::connected(bool keyValid)
{
    keyValid_ = keyValid;
    audioBytes_ = 0;
    chunks_ = 0;
    turns_.reset();
    log_.write("studio.connect", {{"keyValid", keyValid}});
}

void StudioAnswers::setUp()
{
    // Logged before the key is looked at, so a refused setup shows in the log too.
    log_.write("studio.setup", {{"targetCode", setupTargetCode(server_.setupMessages().constLast())}});
    if (!keyValid_) {
        // What the Live API does with a wrong key: it takes the setup, then closes.
        server_.close(QWebSocketProtocol::CloseCodeWrongDatatype,
                      QStringLiteral("API key not valid. Please pass a valid API key."));
        return;
    }
    server_.send(R"({"setupComplete": {}})");
}

void StudioAnswers::heard(const QByteArray& pcm)
{
    audioBytes_ += pcm.size();
    ++chunks_;
    if (!turns_.hear(pcm))
        return;
    // Each turn is answered once: the client plays the translated audio into what it
    // captures, and the server must not take its own voice for the next speaker.
    if (answered_ < script_.studioTurns.size())
        answer(script_.studioTurns[answered_++]);
}

void StudioAnswers::answer(const StudioTurn& turn)
{
    // The byte and chunk counts run from the start of the connection, not from the previous turn.
    log_.write("studio.turn", {{"input", turn.input.toStdString()}, {"audioBytes", audioBytes_}, {"chunks", chunks_}});
    server_.send(transcription("inputTranscription", turn.input));
    server_.send(transcription("outputTranscription", turn.output));
    const QByteArray pcm = sineTone(turn.tone.hz, turn.tone.seconds, outputRate);
    // The last piece may be shorter: a 0.5 s tone is 24000 bytes, sent as 9600, 9600 and 4800. A
    // tone without samples sends no audio, but turnComplete still follows.
    for (qsizetype at = 0; at < pcm.size(); at += outputPieceBytes)
        server_.send(audioPiece(pcm.mid(at, outputPieceBytes)));
    server_.send(R"({"serverContent":{"turnComplete":true}})");
}

} // namespace quorlin::fakecloud
