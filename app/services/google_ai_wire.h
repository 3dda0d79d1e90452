#pragma once

// What GoogleAiService writes to and reads from the wire, as plain functions: request
// bodies, the reading of responses, error texts and the masking of keys. Failures are
// raised as quorlin::Exception.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace quorlin {

// --- Requests ---------------------------------------------------------------------

// `origin` (scheme, host, optional port) with `path` and, when `key` is not empty,
// the query "key=" + the URL-encoded key.
QUrl serviceUrl(const QUrl& origin, const QString& path, const QString& key);

// The three Google addresses, on the given origins.
QUrl recognizeUrl(const QUrl& speechOrigin, const QString& key);
QUrl geminiTranslateUrl(const QUrl& geminiOrigin, const QString& key);
QUrl interactionsUrl(const QUrl& geminiOrigin);

// The Cloud Speech-to-Text recognize body for one 16 kHz LINEAR16 utterance, as sent
// (compact JSON, UTF-8).
QByteArray recognizeRequestBody(const QByteArray& audio, const QString& languageCode);

// The translation instruction for the two languages, named by their English names.
QString translationInstruction(const QString& sourceLanguage, const QString& targetLanguage);

// True when the preference `provider` selects the chat-completions endpoint.
bool isCustomProvider(const QString& provider);

// The chat-completions address for the user's endpoint: trimmed, and unless it already
// ends with "/chat/completions", without trailing slashes and with that path appended.
// A malformed address raises the URL parser's text.
QUrl chatCompletionsUrl(const QString& endpoint);

nlohmann::ordered_json geminiTranslateRequest(const QString& instruction, const QString& text);
nlohmann::ordered_json chatCompletionsRequest(const QString& model, const QString& instruction, const QString& text);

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

// The decoded audio of an interactions response: "output_audio" first, then the last
// non-empty audio of the latest "model_output" step.
QByteArray synthesizedAudio(const nlohmann::json& response);

// --- Keys in failure texts --------------------------------------------------------

// Every form in which the request's keys can appear in a failure text: the header keys,
// and the "key" query value of `url` as given, percent-encoded and as QUrl displays it.
QStringList keyFormsToMask(const QUrl& url, const QString& apiKey, const QString& bearer);

// `text` with every occurrence of each of `keys` replaced by persian::keyMask().
QString maskKeys(QString text, const QStringList& keys);

} // namespace quorlin
