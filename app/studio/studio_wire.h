#pragma once

// What the studio path writes to and reads from its WebSocket, as plain functions: the
// address, the messages sent and the reading of the server's messages. No connection
// and no state; GoogleAiStudioLiveSession does the talking.

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace quorlin {

// The WebSocket address of the Live API on `server` (its host and port), the key in the
// query, percent-encoded.
QUrl studioEndpoint(const QUrl& server, const QString& apiKey);

// The setup message of a connection that translates what it hears into `targetCode`.
QString studioSetupMessage(const QString& targetCode);

// One chunk of 16-bit mono PCM at 16 kHz as a realtime input message.
QString studioAudioMessage(const QByteArray& pcm);

// What one message of the server says. Each member is read in camel case, and in snake
// case where that is absent or null.
struct StudioServerMessage {
    // The server's error, as text; nothing else is read from such a message.
    std::optional<QString> error;
    // The setup is confirmed; nothing else is read.
    bool setupComplete = false;
    // The connection will end after this time ("goAway"; a minute when it does not say);
    // nothing else is read.
    std::optional<std::chrono::milliseconds> goAway;
    // Transcription fragments of what was heard and of what is spoken back, when not empty.
    std::optional<QString> heard;
    std::optional<QString> spoken;
    // The translated speech of the message's audio parts, in order, decoded.
    QList<QByteArray> audio;
    // An audio part that is not base64 stopped the reading of the parts after `audio`;
    // the message is unreadable from there on.
    bool audioUnreadable = false;
    bool turnComplete = false;
};

// Reads one message as the socket delivers it: a text message as its UTF-8 bytes, or a
// binary one (which must be UTF-8 too). Nothing when the message is JSON but not an
// object. Throws std::exception with the reason when it cannot be read.
std::optional<StudioServerMessage> readStudioMessage(const QByteArray& utf8, bool binary);

} // namespace quorlin
