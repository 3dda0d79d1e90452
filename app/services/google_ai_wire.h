#pragma once

// What GoogleAiService writes to and reads from the wire, as plain functions: request
// bodies, the reading of responses and error texts (keys in them are masked with
// app/core/key_mask.h). Failures are raised as quorlin::Exception.

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/core/glossary.h"
#include "app/core/key_mask.h"

namespace quorlin {

// A line translated earlier in the session, sent along as context.
struct TranslationTurn {
    QString source;
    QString translation;
};

// --- Requests ---------------------------------------------------------------------

// `origin` (scheme, host, optional port) with `path` and, when `key` is not empty,
// the query "key=" + the URL-encoded key.
QUrl serviceUrl(const QUrl& origin, const QString& path, const QString& key);

// The three Google addresses, on the given origins.
QUrl recognizeUrl(const QUrl& speechOrigin, const QString& key);
QUrl geminiTranslateUrl(const QUrl& geminiOrigin, const QString& key);
QUrl interactionsUrl(const QUrl& geminiOrigin);

// The Cloud Speech-to-Text recognize body for one 16 kHz LINEAR16 utterance, as sent
// (compact JSON, UTF-8). `phrases`, when there are any, go along as one speech context
// that makes the recogniser favour them.
QByteArray recognizeRequestBody(const QByteArray& audio, const QString& languageCode, const QStringList& phrases = {});

// The translation instruction for the two languages, named by their English names.
QString translationInstruction(const QString& sourceLanguage, const QString& targetLanguage);

// `instruction` followed by what the aids ask of the model: a sentence saying that
// earlier lines come as context when `withContext`, then the glossary when it has entries.
// Without either, `instruction` unchanged.
QString instructionWithAids(const QString& instruction, const QList<GlossaryEntry>& glossary, bool withContext);

// The chat-completions address for the user's endpoint: trimmed, and unless it already
// ends with "/chat/completions", without trailing slashes and with that path appended.
// A malformed address raises the URL parser's text.
QUrl chatCompletionsUrl(const QString& endpoint);

// The translation requests. `earlier` lines precede the new text as turns of the
// conversation already answered (the user's source, the model's translation), so the new
// text is the only one left to translate.
nlohmann::ordered_json geminiTranslateRequest(const QString& instruction, const QString& text,
                                              const QList<TranslationTurn>& earlier = {});
nlohmann::ordered_json chatCompletionsRequest(const QString& model, const QString& instruction, const QString& text,
                                              const QList<TranslationTurn>& earlier = {});

// The interactions text-to-speech body; `gender` "MALE" in any letter case selects the
// masculine style, anything else the feminine one. An empty `voice` is the standard voice
// of the gender.
nlohmann::ordered_json synthesizeRequest(const QString& text, const QString& gender, const QString& voice = {});

// The request body as sent: compact JSON, UTF-8.
QByteArray serializeBody(const nlohmann::ordered_json& body);

// --- Responses --------------------------------------------------------------------

// The whole response body as strict UTF-8 and JSON. An empty body is an empty object;
// anything but an object is a failure that says in words which `host` answered with
// which `status` and what was wrong with the body.
nlohmann::json parseResponseBody(const QByteArray& body, const QString& host, int status);

// The failure text of a response whose status is not 2xx: "error"."message" when
// "error" is an object, otherwise the top-level "message", otherwise "HTTP " + status.
QString errorMessageForStatus(int status, const nlohmann::json& response);

// The translation inside a generateContent response, without Markdown; empty when the
// service withheld it.
QString geminiTranslationText(const nlohmann::json& response);

// The translation inside a chat-completions response, without Markdown; empty when there
// is none.
QString chatCompletionsTranslationText(const nlohmann::json& response);

// The tokens a translation answer says it used: in, and out (thinking included).
struct TokenCount {
    qint64 input = 0;
    qint64 output = 0;
};
// From "usageMetadata" (promptTokenCount; candidatesTokenCount plus thoughtsTokenCount);
// none unless it has at least the prompt's count.
std::optional<TokenCount> geminiTokenCount(const nlohmann::json& response);
// From "usage" (prompt_tokens, completion_tokens); none unless it has prompt_tokens.
std::optional<TokenCount> chatCompletionsTokenCount(const nlohmann::json& response);

// The decoded audio of an interactions response: "output_audio" first, then the last
// non-empty audio of the latest "model_output" step.
QByteArray synthesizedAudio(const nlohmann::json& response);

} // namespace quorlin
