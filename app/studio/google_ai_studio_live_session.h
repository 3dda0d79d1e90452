#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "app/studio/studio_reconnect_policy.h"
#include "app/studio/studio_transcript.h"

class QObject;
class QWebSocket;

namespace quorlin {

struct AppPreferences;
class Clock;
class OneShotEvent;
struct StudioServerMessage;
class Timer;

// The time limits of a studio session.
struct StudioSessionLimits {
    // For the WebSocket connection (TCP, TLS and the upgrade) to open.
    std::chrono::milliseconds connect = std::chrono::seconds(20);
    // For the server to confirm the setup; when it runs out the session carries on.
    std::chrono::milliseconds setupWait = std::chrono::seconds(15);
    // Quiet time after the last transcription fragment before the turn's texts are handed on.
    std::chrono::milliseconds transcriptQuiet = std::chrono::milliseconds(600);
};

// One streaming connection to the Gemini Live translation API: captured audio goes
// out continuously; translated speech and the turn's transcriptions come back.
// Everything runs on the thread that owns the session, one event at a time.
//
// The service ends a connection after a while and says so beforehand ("goAway"): the
// session then opens the next connection with the same setup, moves the audio over once
// it is set up (holding what arrives while neither can take it), lets the old connection
// finish the turn in progress and closes it with 1000. Its close with 1000 or 1001 after
// a goAway is expected and not reported.
//
// When the server ends the connection unexpectedly (a failure on its side, a connection
// cut without a closing frame), the session connects again the same way after a pause,
// holding the audio meanwhile, as StudioReconnectPolicy allows. A close that blames the key
// or the request, a reconnection that fails, or one too many in a minute end the session
// for good: the reason goes to the error callback, then the ended callback runs.
//
// Texts handed to the callbacks and the failures of start() never contain the API key:
// it is replaced by the key mask, persian::keyMask().
//
// What goes over the wire is written and read by studio_wire.h; the turn's transcriptions
// are gathered by StudioTranscript; the session itself keeps the connections.
class GoogleAiStudioLiveSession {
public:
    using AudioCallback = std::function<void(const QByteArray& pcm)>;
    using TextCallback = std::function<void(const QString& text)>;
    using TranscriptCallback = std::function<void(const QString& sourceText, const QString& translatedText)>;
    using HeardTurn = StudioHeardTurn;

    static QUrl defaultServer();

    // What the session connects with.
    struct Settings {
        QString apiKey;
        // Shared with the caller and read for the target language whenever a connection
        // is set up; required, and must outlive the session.
        const AppPreferences* preferences = nullptr;
        // The scheme, host and port of the Live API.
        QUrl server = defaultServer();
        StudioSessionLimits limits;
        // Must outlive the session; nullptr: the system clock.
        Clock* clock = nullptr;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    };

    // Whom the session tells what happens; all run on the session's thread.
    struct Callbacks {
        // Translated speech as it arrives.
        AudioCallback onTranslatedAudio;
        TextCallback onError;
        TextCallback onStatus;
        // A turn's transcriptions, once the turn has ended or gone quiet.
        TranscriptCallback onTranscript;
        // The server says its turn is complete: no more translated speech of it will
        // come. Optional.
        std::function<void()> onTurnComplete;
        // The size of every chunk of audio as it goes out on a connection. Optional.
        std::function<void(qsizetype bytes)> onSentAudio;
        // The session has ended for good without close() (see above); it may close the
        // session from inside. Optional.
        std::function<void()> onEnded;
    };

    GoogleAiStudioLiveSession(Settings settings, Callbacks callbacks);
    ~GoogleAiStudioLiveSession();
    GoogleAiStudioLiveSession(const GoogleAiStudioLiveSession&) = delete;
    GoogleAiStudioLiveSession& operator=(const GoogleAiStudioLiveSession&) = delete;

    // Connects and sends the setup. Completes once the server has confirmed the setup
    // (or the setup wait has run out); throws quorlin::Exception when the connection
    // or the setup fails. A session connects once; when close() is called before or
    // during start(), start() completes without a status and without a failure.
    QCoro::Task<> start();

    // Sends one chunk of 16-bit mono PCM at 16 kHz. Chunks are dropped until the
    // setup has been answered and after the connection has ended. Never throws.
    void sendAudio(const QByteArray& pcm);

    // Hands on a turn in progress, stops listening and closes the connection with
    // code 1000. Never throws.
    QCoro::Task<> close();

    const HeardTurn& heardTurn() const;

    // The text with every occurrence of the API key masked.
    QString safeError(const QString& text) const;

    // The Live API's code for an application language code.
    static QString targetLanguageCode(const QString& code);

    // Handles one message from the server as the current connection delivers it: a text
    // message as its UTF-8 bytes, or a binary one. Problems with it go to the error callback.
    void onMessage(const QByteArray& utf8, bool binary) { onMessage(utf8, binary, socket_); }

private:
    enum class Setup { Pending, Confirmed, Failed };

    QUrl endpoint() const;
    void startListening();
    void stopListening();
    void onMessage(const QByteArray& utf8, bool binary, QWebSocket* from);
    void handleMessage(const QByteArray& utf8, bool binary, QWebSocket* from);
    void goAway(std::chrono::milliseconds timeLeft, QWebSocket* from);
    void handleContent(const StudioServerMessage& message, QWebSocket* from);
    void reportServerError(const QString& text);
    void onConnectionError(QWebSocket* socket);
    void onConnectionClosed(QWebSocket* socket, bool closingFrameSeen);
    void confirmSetup();
    void failSetup(const QString& text);
    void releaseSocket();
    void listenTo(QWebSocket* socket);
    void beginHandover();
    void openNext();
    void connectionLost(const QString& message, std::optional<int> closeCode, const QString& reason);
    void reconnect();
    void endForGood(const QString& text);
    void switchOver();
    void handoverFailed(const QString& text);
    void retire();
    void sendAudioNow(const QByteArray& pcm);

    Settings settings_;
    Callbacks callbacks_;
    Clock* clock_;

    std::unique_ptr<QObject> context_; // parent of the socket; receiver of its signals
    QWebSocket* socket_ = nullptr;
    QList<QMetaObject::Connection> listener_;
    Setup setup_ = Setup::Pending;
    QString setupFailure_;
    OneShotEvent* setupWaiter_ = nullptr; // the setup wait of start(), while it runs
    bool started_ = false;                // start() has completed
    bool closed_ = false;

    // The handover to the next connection.
    bool goingAway_ = false;         // the current connection has announced its end
    QWebSocket* next_ = nullptr;     // opened after a goAway, until its setup is answered
    QWebSocket* retiring_ = nullptr; // the previous connection, finishing its turn
    bool turnOpen_ = false;          // the current connection is in the middle of a turn
    bool retiringTurnOpen_ = false;
    std::chrono::milliseconds retireAfter_{0}; // the old connection's time left after its goAway
    QList<QByteArray> heldAudio_;              // captured while no connection can take it
    std::unique_ptr<Timer> nextConnectTimer_;
    std::unique_ptr<Timer> retireTimer_;

    // Connecting again after an unexpected end: the pause, then the next connection.
    StudioReconnectPolicy reconnectPolicy_;
    bool reconnecting_ = false;
    std::unique_ptr<Timer> reconnectTimer_;

    std::unique_ptr<StudioTranscript> transcript_;
};

} // namespace quorlin
