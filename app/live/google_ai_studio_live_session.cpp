/*
 * Streams captured audio to the Google Live API over a WebSocket and hands translated audio,
 * transcripts, status and errors to callbacks. start() connects, sends the setup and waits for its
 * answer; then sendAudio() feeds the current socket and handleMessage() sorts what comes back. Up
 * to three sockets have a role at once: socket_ is current, next_ is being set up and retiring_
 * finishes its turn, and the handlers choose their path by comparing the sender with these
 * pointers. A goAway message or a lost connection leads through openNext() to switchOver(), which
 * moves the roles along.
 */
#include "app/live/google_ai_studio_live_session.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <QObject>
#include <QStringDecoder>
#include <QStringList>
#include <QUrlQuery>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include "app/core/app_preferences.h"
#include "app/core/clock.h"
#include "app/core/exception.h"
#include "app/core/failure_text.h"
#include "app/core/google_models.h"
#include "app/core/json_nesting.h"
#include "app/core/key_mask.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/interface_texts.h"
#include "app/i18n/persian_texts.h"
#include "app/live/live_connection_failure.h"
#include "app/live/one_shot_event.h"
#include "app/live/web_socket_error_signal.h"

namespace quorlin {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Works in fractional seconds, so a limit of 1500 ms reads as 1.5 and one of 10000 ms as 10.
QString connectTimeoutText(std::chrono::milliseconds limit)
{
    return QStringLiteral("The Google Live API did not answer within %1 seconds.")
        .arg(static_cast<double>(limit.count()) / 1000.0);
}

// Sent once on each connection, by start() and by openNext(). The two empty transcription objects
// request the transcripts that handleMessage() reads back.
QString setupMessage(const QString& targetCode)
{
    ordered_json translationConfig;
    translationConfig["targetLanguageCode"] = targetCode.toStdString();
    translationConfig["echoTargetLanguage"] = false;
    ordered_json generationConfig;
    generationConfig["responseModalities"] = ordered_json::array({"AUDIO"});
    generationConfig["translationConfig"] = std::move(translationConfig);
    ordered_json setup;
    setup["model"] = std::string("models/") + models::liveTranslation;
    setup["generationConfig"] = std::move(generationConfig);
    setup["inputAudioTranscription"] = ordered_json::object();
    setup["outputAudioTranscription"] = ordered_json::object();
    ordered_json message;
    message["setup"] = std::move(setup);
    return QString::fromStdString(message.dump());
}

// Base64 makes the data a third longer: 3200 bytes of pcm become 4268 characters.
QString audioMessage(const QByteArray& pcm)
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

// A value as text: a JSON string as itself, anything else as compact JSON.
QString textForm(const json& value)
{
    // dump() would put quotes around a string, so a string is taken out directly.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

// The member under its camel-case name, or under its snake-case name when the former
// is absent or null; nullptr when neither holds a value.
const json* member(const json& object, const char* camelCase, const char* snakeCase)
{
    for (const char* name : {camelCase, snakeCase}) {
        const auto found = object.find(name);
        if (found != object.end() && !found->is_null())
            return &*found;
    }
    return nullptr;
}

// The "text" of a transcription object when it has a non-empty text form.
std::optional<QString> transcriptionText(const json* transcription)
{
    if (!transcription || !transcription->is_object())
        return std::nullopt;
    const auto text = transcription->find("text");
    if (text == transcription->end() || text->is_null())
        return std::nullopt;
    QString value = textForm(*text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

bool isTrue(const json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

// Audio held while no connection can take it: enough for a slow reconnection.
constexpr qsizetype longestHeldAudio = 10 * 32000;

// How long the server keeps a connection after its goAway: a duration in seconds such as
// "55s" or "1.5s"; a minute when it does not say.
std::chrono::milliseconds timeLeftOf(const json& goAway)
{
    // "1.5s" loses its final s and gives 1500 ms. A missing, negative or unreadable value falls
    // through to the minute below, as does a goAway that is not an object.
    if (goAway.is_object()) {
        if (const json* left = member(goAway, "timeLeft", "time_left"); left && left->is_string()) {
            QString text = QString::fromStdString(left->get<std::string>()).trimmed();
            if (text.endsWith(QLatin1Char('s')))
                text.chop(1);
            bool ok = false;
            const double seconds = text.toDouble(&ok);
            if (ok && seconds >= 0)
                return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        }
    }
    return std::chrono::minutes(1);
}

Clock& systemClock()
{
    // Built on first use and kept until the program exits, so a session can hold its address.
    static SystemClock clock;
    return clock;
}

} // namespace

QUrl GoogleAiStudioLiveSession::defaultServer()
{
    return QUrl(QStringLiteral("wss://generativelanguage.googleapis.com"));
}

// `preferences` is kept by address and must outlive the session; the target language is read from
// it anew for each setup. A null clock selects the shared system clock. The timers are only
// created here and are started where their waits begin.
GoogleAiStudioLiveSession::GoogleAiStudioLiveSession(QString apiKey, AudioCallback onTranslatedAudio,
                                                     TextCallback onError, TextCallback onStatus,
                                                     TranscriptCallback onTranscript, const AppPreferences& preferences,
                                                     QUrl server, LiveSessionLimits limits, Clock* clock,
                                                     QSslConfiguration tls)
    : apiKey_(std::move(apiKey)), onTranslatedAudio_(std::move(onTranslatedAudio)), onError_(std::move(onError)),
      onStatus_(std::move(onStatus)), onTranscript_(std::move(onTranscript)), preferences_(&preferences),
      server_(std::move(server)), limits_(limits), clock_(clock ? clock : &systemClock()), tls_(std::move(tls)),
      context_(std::make_unique<QObject>())
{
    transcriptTimer_ = clock_->createTimer(true, [this] { flushTranscript(); });
    nextConnectTimer_ = clock_->createTimer(true, [this] { handoverFailed(connectTimeoutText(limits_.connect)); });
    retireTimer_ = clock_->createTimer(true, [this] { retire(); });
    reconnectTimer_ = clock_->createTimer(true, [this] { reconnect(); });
}

// Listening stops first, because abort() can emit signals whose handlers would call into a session
// being destroyed. Deleting context_ also deletes the other sockets parented to it, such as next_
// and retiring_.
GoogleAiStudioLiveSession::~GoogleAiStudioLiveSession()
{
    stopListening();
    transcriptTimer_.reset();
    if (socket_)
        socket_->abort();
    context_.reset(); // deletes the socket
}

QString GoogleAiStudioLiveSession::targetLanguageCode(const QString& code)
{
    return liveTargetLanguageCode(code);
}

// Transport and server texts pass through here before they reach onError_ or a thrown Exception.
QString GoogleAiStudioLiveSession::safeError(const QString& text) const
{
    // The key also travels percent-encoded in the address, which transport errors may quote.
    return maskKeys(text, keyFormsToMask(endpoint(), apiKey_));
}

// Puts one space between pieces unless either side brings its own: "good" and "day" give "good
// day", and so do "good" and " day".
void GoogleAiStudioLiveSession::appendTranscript(QString& buffer, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!buffer.isEmpty() && !buffer.endsWith(QLatin1Char(' ')) && !text.startsWith(QLatin1Char(' ')))
        buffer += QLatin1Char(' ');
    buffer += text;
}

// Takes only the host and port from server_; the scheme is always wss and the path is fixed. A
// port of -1, meaning none was given, stays unset. The key is encoded by hand, so a plus sign in
// it becomes %2B, and strict parsing keeps that encoding as it is.
QUrl GoogleAiStudioLiveSession::endpoint() const
{
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(server_.host());
    url.setPort(server_.port());
    url.setPath(QStringLiteral("/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent"));
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(apiKey_)), QUrl::StrictMode);
    return url;
}

// Throws Exception when the connection or the setup fails, and returns without a status when the
// session is closed meanwhile. close() can run during either wait and let go of the socket, so
// closed_ is checked after each one before the socket is used again.
QCoro::Task<> GoogleAiStudioLiveSession::start()
{
    if (closed_ || socket_)
        co_return; // a session connects once
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context_.get());
    socket->setSslConfiguration(tls_);
    socket_ = socket;

    // 1. Connect, within the connect limit. Listening starts the moment the connection
    // opens, before anything is sent. A socket that fails before it opens (a refused
    // upgrade, TLS, TCP) does not always end the connection, so its error ends the wait.
    OneShotEvent opened(context_.get());
    // Several signals and a timer set the same event, so these flags tell the outcomes apart:
    // opened, timed out or, with neither set, failed.
    bool connected = false;
    bool timedOut = false;
    const auto onConnected =
        QObject::connect(socket, &QWebSocket::connected, context_.get(), [this, &opened, &connected] {
            connected = true;
            startListening();
            opened.set();
        });
    const auto onEnded =
        QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [&opened] { opened.set(); });
    const auto onFailed = QObject::connect(socket, webSocketErrorSignal(), context_.get(), [&opened] { opened.set(); });
    auto connectTimer = clock_->createTimer(true, [&opened, &timedOut] {
        timedOut = true;
        opened.set();
    });
    connectTimer->start(limits_.connect);
    socket->open(endpoint());
    co_await opened;
    // These handlers refer to locals of this coroutine, so they must be gone before it ends.
    QObject::disconnect(onConnected);
    QObject::disconnect(onEnded);
    QObject::disconnect(onFailed);
    connectTimer->stop();

    if (closed_)
        co_return;
    if (!connected) {
        QString failure;
        if (timedOut)
            failure = connectTimeoutText(limits_.connect);
        else
            failure = liveConnectionFailureText(socket->errorString());
        releaseSocket();
        throw Exception(safeError(failure));
    }

    // 2. The setup, then the wait for its confirmation.
    socket->sendTextMessage(setupMessage(targetLanguageCode(preferences_->targetLanguage)));
    // An outcome recorded by now would not set the event again, because confirmSetup() and
    // failSetup() act only while the setup is pending. Waiting for it would then last the whole
    // limit.
    if (setup_ == Setup::Pending) {
        OneShotEvent answered(context_.get());
        setupWaiter_ = &answered;
        auto setupTimer = clock_->createTimer(true, [&answered] { answered.set(); });
        setupTimer->start(limits_.setupWait);
        co_await answered;
        // The event ends with this block, so no later confirmSetup(), failSetup() or close() may
        // find its address.
        setupWaiter_ = nullptr;
    }
    if (closed_)
        co_return;
    if (setup_ == Setup::Failed)
        throw Exception(setupFailure_);
    // From here on, a closed connection is handed to connectionLost() instead of failing the
    // setup.
    started_ = true;
    onStatus_(texts::liveConnected());
}

// Audio that comes before the setup is answered is dropped, not held. Later it goes to the open
// connection, or is held while another one is on its way; with neither, it is dropped as well.
void GoogleAiStudioLiveSession::sendAudio(const QByteArray& pcm)
{
    if (pcm.isEmpty() || setup_ == Setup::Pending)
        return;
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        sendAudioNow(pcm);
    } else if (next_ || reconnecting_) {
        // Between two connections: kept for the next one, the oldest going first.
        heldAudio_.append(pcm);
        // Whole chunks leave from the front until at most 320000 bytes remain: of four chunks of
        // 100000 bytes the first goes and 300000 bytes stay. The newest chunk is kept whatever its
        // size.
        qsizetype held = 0;
        for (const QByteArray& chunk : heldAudio_)
            held += chunk.size();
        while (held > longestHeldAudio && heldAudio_.size() > 1)
            held -= heldAudio_.takeFirst().size();
    }
}

void GoogleAiStudioLiveSession::sendAudioNow(const QByteArray& pcm)
{
    const QString message = audioMessage(pcm);
    // The message is plain ASCII, so its character count can be compared with the byte count that
    // sendTextMessage() returns.
    if (socket_->sendTextMessage(message) < message.size())
        onError_(safeError(withoutCodeNames(socket_->errorString())));
    // Reports the raw pcm bytes, not the longer base64 text.
    if (onSentAudio_)
        onSentAudio_(pcm.size());
}

// closed_ is set first, so that start() gives up when it resumes. Listening stops before any
// socket is ended, or these ends would be taken for lost connections. A second call finds the
// buffers and pointers empty and returns.
QCoro::Task<> GoogleAiStudioLiveSession::close()
{
    closed_ = true;
    transcriptTimer_->stop();
    flushTranscript();
    stopListening();
    if (setupWaiter_)
        setupWaiter_->set(); // start() ends without a status

    nextConnectTimer_->stop();
    retireTimer_->stop();
    reconnectTimer_->stop();
    reconnecting_ = false;
    heldAudio_.clear();
    if (QWebSocket* next = std::exchange(next_, nullptr)) {
        next->abort();
        next->deleteLater();
    }
    if (QWebSocket* retiring = std::exchange(retiring_, nullptr)) {
        retiring->close(QWebSocketProtocol::CloseCodeNormal);
        retiring->deleteLater();
    }

    QWebSocket* socket = std::exchange(socket_, nullptr);
    if (!socket)
        co_return;
    // An open connection gets a closing handshake, for which close() waits at most limits_.connect
    // before it aborts. A socket that is not open has no handshake to make and is aborted at once.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        OneShotEvent ended(context_.get());
        const auto onEnded =
            QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [&ended] { ended.set(); });
        auto closeTimer = clock_->createTimer(true, [&ended] { ended.set(); });
        closeTimer->start(limits_.connect);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        // The connection may have ended within close() itself, which leaves nothing to wait for.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            co_await ended;
        QObject::disconnect(onEnded);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    } else {
        socket->abort();
    }
    socket->deleteLater();
}

void GoogleAiStudioLiveSession::releaseSocket()
{
    stopListening();
    if (QWebSocket* socket = std::exchange(socket_, nullptr)) {
        socket->abort();
        socket->deleteLater();
    }
}

// Called once the first connection opens, so a failure before that is reported by start() alone
// and does not reach onConnectionError() too.
void GoogleAiStudioLiveSession::startListening()
{
    listener_.clear();
    listenTo(socket_);
}

// Each handler carries its socket, because the receivers must know which connection spoke. The
// closing-frame flag is shared by two handlers of one socket and lives as long as they do.
void GoogleAiStudioLiveSession::listenTo(QWebSocket* socket)
{
    QObject* context = context_.get();
    listener_.append(
        QObject::connect(socket, &QWebSocket::textMessageReceived, context,
                         [this, socket](const QString& message) { onMessage(message.toUtf8(), false, socket); }));
    listener_.append(QObject::connect(socket, &QWebSocket::binaryMessageReceived, context,
                                      [this, socket](const QByteArray& message) { onMessage(message, true, socket); }));
    listener_.append(
        QObject::connect(socket, webSocketErrorSignal(), context, [this, socket] { onConnectionError(socket); }));
    // Qt reports code 1000 also for a connection that ended without a closing frame;
    // a closing frame, received or sent, always passes through aboutToClose.
    auto closingFrameSeen = std::make_shared<bool>(false);
    listener_.append(
        QObject::connect(socket, &QWebSocket::aboutToClose, context, [closingFrameSeen] { *closingFrameSeen = true; }));
    listener_.append(QObject::connect(socket, &QWebSocket::disconnected, context, [this, socket, closingFrameSeen] {
        onConnectionClosed(socket, *closingFrameSeen);
    }));
}

// listener_ gathers the handlers of every socket passed to listenTo(), so this silences the next
// and the retiring connection along with the current one.
void GoogleAiStudioLiveSession::stopListening()
{
    for (const auto& connection : std::exchange(listener_, {}))
        QObject::disconnect(connection);
}

// Exceptions stop here, because they must not pass through Qt's signal delivery. An unreadable
// message is reported and the connection stays open.
void GoogleAiStudioLiveSession::onMessage(const QByteArray& utf8, bool binary, QWebSocket* from)
{
    try {
        handleMessage(utf8, binary, from);
    } catch (const std::exception& failure) {
        onError_(persian::liveUnreadable(safeError(withoutCodeNames(QString::fromUtf8(failure.what())))));
    }
}

void GoogleAiStudioLiveSession::handleMessage(const QByteArray& utf8, bool binary, QWebSocket* from)
{
    // Text messages were decoded by Qt already; binary ones arrive as raw bytes and need their own
    // check.
    if (binary) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString decoded = decoder.decode(utf8);
        if (decoder.hasError())
            throw std::runtime_error("the binary message is not valid UTF-8");
    }
    // Checked before the parse, so a message nested beyond the limit is never built into a JSON
    // tree.
    if (!jsonNestingWithinLimit(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
        throw std::runtime_error("the message is nested too deeply");
    const json message = json::parse(utf8.begin(), utf8.end());
    if (!message.is_object())
        return;

    // An error ends the handling of its message. From the next connection it fails only the
    // handover; from another it is reported and also fails a setup that is still pending.
    if (const json* error = member(message, "error", "error")) {
        QString description;
        if (error->is_object()) {
            const json* text = member(*error, "message", "message");
            description = text ? textForm(*text) : QStringLiteral("Google Live API error.");
        } else {
            description = textForm(*error);
        }
        if (from == next_)
            handoverFailed(description);
        else
            reportServerError(description);
        return;
    }

    // Any object without an error counts as the first answer, not only one that names the setup.
    // After switchOver() the sender is socket_, so the comparisons below treat it as the current
    // connection.
    const bool setupAnswer = message.contains("setupComplete") || message.contains("setup_complete");
    if (from == next_)
        switchOver(); // its first answer: the next connection is set up
    else
        confirmSetup();
    if (setupAnswer)
        return;

    if (const json* goAway = member(message, "goAway", "go_away")) {
        // Only the current connection's notice starts a handover; a retiring one is on its way out
        // already.
        if (from == socket_) {
            goingAway_ = true;
            retireAfter_ = timeLeftOf(*goAway);
            beginHandover();
        }
        return;
    }

    const json* content = member(message, "serverContent", "server_content");
    if (!content || !content->is_object())
        return;

    const auto input = transcriptionText(member(*content, "inputTranscription", "input_transcription"));
    const auto output = transcriptionText(member(*content, "outputTranscription", "output_transcription"));
    if (input) {
        // The first heard text after a flush opens a new numbered turn, and each further piece
        // moves its end. flushTranscript() closes it.
        appendTranscript(inputTranscript_, *input);
        if (!heardTurn_.open)
            heardTurn_ = HeardTurn{heardTurn_.number + 1, clock_->now(), clock_->now(), true};
        heardTurn_.until = clock_->now();
    }
    if (output)
        appendTranscript(outputTranscript_, *output);
    // Each new piece starts the quiet period again, so the transcript is handed on once no text
    // has come for that long.
    if (input || output)
        transcriptTimer_->start(limits_.transcriptQuiet);
    // During a handover two connections can each have a turn in progress, so each has its own
    // flag. switchOver() and retire() decide by them whether the old one may still finish.
    bool& turnOpen = from == retiring_ ? retiringTurnOpen_ : turnOpen_;
    if (input || output)
        turnOpen = true;

    const json* turn = member(*content, "modelTurn", "model_turn");
    if (turn && turn->is_object()) {
        const auto parts = turn->find("parts");
        if (parts != turn->end() && parts->is_array()) {
            // Parts without inline audio are passed over, but audio that is not valid base64 ends
            // the whole message. Parts before it have been handed on by then.
            for (const json& part : *parts) {
                if (!part.is_object())
                    continue;
                const json* inlineData = member(part, "inlineData", "inline_data");
                if (!inlineData || !inlineData->is_object())
                    continue;
                const auto data = inlineData->find("data");
                if (data == inlineData->end() || !data->is_string())
                    continue;
                const auto& base64 = data->get_ref<const std::string&>();
                // fromRawData() does not copy, which is enough because `message` outlives the
                // decoding.
                auto decoded = QByteArray::fromBase64Encoding(
                    QByteArray::fromRawData(base64.data(), static_cast<qsizetype>(base64.size())),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    throw std::runtime_error("the audio data is not valid base64");
                turnOpen = true;
                onTranslatedAudio_(*decoded);
            }
        }
    }

    // Both spellings are looked at, so a false under one does not hide a true under the other, as
    // member() would let it. Only a JSON true counts, not 1 or "true".
    const auto turnComplete = content->find("turnComplete");
    const auto turnCompleteSnake = content->find("turn_complete");
    if ((turnComplete != content->end() && isTrue(&*turnComplete))
        || (turnCompleteSnake != content->end() && isTrue(&*turnCompleteSnake))) {
        flushTranscript();
        onStatus_(texts::liveListening());
        turnOpen = false;
        if (onTurnComplete_)
            onTurnComplete_();
        // The old connection was kept only for this turn, so it is closed without waiting for
        // retireTimer_.
        if (from == retiring_)
            retire();
    }
}

// Once the setup is confirmed failSetup() does nothing, so a later server error is only reported
// and the connection stays in use.
void GoogleAiStudioLiveSession::reportServerError(const QString& text)
{
    const QString masked = safeError(text);
    onError_(masked);
    failSetup(masked);
}

void GoogleAiStudioLiveSession::onConnectionError(QWebSocket* socket)
{
    // handoverFailed() clears next_, so a close reported for the same socket afterwards no longer
    // counts as a second failure.
    if (socket == next_) {
        handoverFailed(liveConnectionFailureText(socket->errorString()));
        return;
    }
    // The end of a connection that announced it, or that is being retired, is expected;
    // once the session has started, the end of its connection follows an error and is
    // handled there.
    if (socket != socket_ || goingAway_ || started_)
        return;
    const QString text = safeError(withoutCodeNames(socket->errorString()));
    onError_(text);
    failSetup(text);
}

void GoogleAiStudioLiveSession::onConnectionClosed(QWebSocket* socket, bool closingFrameSeen)
{
    const QString reason = socket->closeReason().trimmed();
    std::optional<int> closeCode;
    // Without a closing frame the code stays empty, shows as "null" in the text and reaches the
    // reconnect policy as no code at all.
    if (closingFrameSeen)
        closeCode = static_cast<int>(socket->closeCode());
    const QString code = closeCode ? QString::number(*closeCode) : QStringLiteral("null");
    if (socket == next_) {
        const QString text = persian::liveClosed(reason, code);
        if (closingFrameSeen) {
            handoverFailed(text);
            return;
        }
        // A connection that could not open ends before its error is reported, which
        // names the cause: that error goes first when it follows.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, socket, text] {
                // The socket may be deleted by now, so its address is only compared; the text was
                // built beforehand.
                if (socket == next_)
                    handoverFailed(text);
            },
            Qt::QueuedConnection);
        return;
    }
    if (socket != socket_) {
        // A socket closed by retire() has lost its role already and is only deleted here. One that
        // ends by itself still holds the role, which is cleared first.
        if (socket == retiring_) {
            retiring_ = nullptr;
            retireTimer_->stop();
        }
        socket->deleteLater();
        return;
    }
    if (goingAway_) {
        // The end the server announced (1000 or 1001; Qt may report the closing frame
        // only after the end): the next connection takes over, and what is captured
        // until then waits for it.
        socket_ = nullptr;
        socket->deleteLater();
        turnOpen_ = false;
        if (!next_)
            endForGood(QString()); // the handover failed and was reported
        return;
    }
    const QString message = safeError(persian::liveClosed(reason, code));
    // failSetup() wakes start(), which then throws this same text.
    if (!started_) {
        failSetup(message);
        onError_(message);
        return;
    }
    socket_ = nullptr;
    socket->deleteLater();
    turnOpen_ = false;
    connectionLost(message, closeCode, reason);
}

// What the turn in progress has transcribed stays and is handed on as usual; the audio
// captured from here on waits for the next connection.
void GoogleAiStudioLiveSession::connectionLost(const QString& message, std::optional<int> closeCode,
                                               const QString& reason)
{
    // No pause means either that this kind of end is not worth a retry or that the policy grants
    // no further one; both end the session.
    std::optional<std::chrono::milliseconds> pause;
    if (LiveReconnectPolicy::worthRetrying(closeCode, reason))
        pause = reconnectPolicy_.nextPause(clock_->now());
    if (!pause) {
        endForGood(message);
        return;
    }
    // With socket_ empty, this flag makes sendAudio() hold the audio. It stays set through the
    // pause and the new connection's setup, until switchOver() or endForGood() clears it.
    reconnecting_ = true;
    // The cast drops fractions, so a pause of 1500 ms is announced as 1 second.
    onStatus_(texts::liveReconnecting(std::chrono::duration_cast<std::chrono::seconds>(*pause).count()));
    reconnectTimer_->start(*pause);
}

void GoogleAiStudioLiveSession::reconnect()
{
    if (!closed_ && reconnecting_ && !next_)
        openNext();
}

// An empty text means the failure was reported before; onEnded_ is still called.
void GoogleAiStudioLiveSession::endForGood(const QString& text)
{
    reconnecting_ = false;
    reconnectTimer_->stop();
    heldAudio_.clear();
    if (!text.isEmpty())
        onError_(safeError(text));
    if (onEnded_)
        onEnded_();
}

// The current connection goes on taking audio while the next one is set up. A repeated goAway
// changes nothing while next_ is set.
void GoogleAiStudioLiveSession::beginHandover()
{
    // Only a connection that is open can hand over.
    if (closed_ || next_ || !socket_)
        return;
    openNext();
}

// Opens the next connection and sends it the setup; its first answer makes it the
// current one (switchOver), its failure ends the attempt (handoverFailed).
void GoogleAiStudioLiveSession::openNext()
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context_.get());
    socket->setSslConfiguration(tls_);
    // Set before open(), so that the handlers recognise the socket from its first signal.
    next_ = socket;
    listenTo(socket);
    QObject::connect(socket, &QWebSocket::connected, context_.get(), [this, socket] {
        if (socket == next_)
            socket->sendTextMessage(setupMessage(targetLanguageCode(preferences_->targetLanguage)));
    });
    // One limit covers both connecting and the answer to the setup; switchOver() and
    // handoverFailed() stop it.
    nextConnectTimer_->start(limits_.connect + limits_.setupWait);
    socket->open(endpoint());
}

void GoogleAiStudioLiveSession::switchOver()
{
    QWebSocket* next = std::exchange(next_, nullptr);
    if (!next)
        return;
    nextConnectTimer_->stop();
    if (retiring_)
        retire(); // a turn cannot span three connections
    // The roles move before the held audio is sent, because sendAudioNow() writes to socket_.
    // After a lost connection socket_ was null, so nothing is left to retire.
    retiring_ = std::exchange(socket_, next);
    retiringTurnOpen_ = std::exchange(turnOpen_, false);
    goingAway_ = false;
    confirmSetup(); // the first connection may never have said so
    for (const QByteArray& chunk : std::exchange(heldAudio_, {}))
        sendAudioNow(chunk);
    // An open turn may still deliver its translation, for at most retireAfter_; without one the
    // old connection is closed at once.
    if (retiring_ && retiringTurnOpen_)
        retireTimer_->start(retireAfter_);
    else
        retire();
    if (std::exchange(reconnecting_, false))
        onStatus_(texts::liveConnected());
}

// Several signals can report the same failure, and only the first finds next_ set. It is cleared
// before abort(), whose own signals would otherwise lead back here.
void GoogleAiStudioLiveSession::handoverFailed(const QString& text)
{
    QWebSocket* next = std::exchange(next_, nullptr);
    if (!next)
        return;
    nextConnectTimer_->stop();
    next->abort();
    next->deleteLater();
    heldAudio_.clear();
    // Without a connection left, the session cannot go on.
    if (reconnecting_ || !socket_)
        endForGood(text);
    else
        onError_(safeError(text));
}

// The role is given up before close(), so the disconnected signal finds a socket without one and
// onConnectionClosed() deletes it.
void GoogleAiStudioLiveSession::retire()
{
    retireTimer_->stop();
    retiringTurnOpen_ = false;
    if (QWebSocket* old = std::exchange(retiring_, nullptr)) {
        if (old->state() == QAbstractSocket::ConnectedState)
            old->close(QWebSocketProtocol::CloseCodeNormal); // deleted once it has ended
        else
            old->deleteLater();
    }
}

// Runs after a quiet period, at a completed turn and on close(). The buffers are emptied before
// the callback, and two blank texts cause no call.
void GoogleAiStudioLiveSession::flushTranscript()
{
    transcriptTimer_->stop();
    heardTurn_.open = false;
    const QString source = inputTranscript_.trimmed();
    const QString translated = outputTranscript_.trimmed();
    inputTranscript_.clear();
    outputTranscript_.clear();
    if (!source.isEmpty() || !translated.isEmpty())
        onTranscript_(source, translated);
}

// Only the first outcome counts: once confirmed or failed, setup_ does not change again, including
// across later connections.
void GoogleAiStudioLiveSession::confirmSetup()
{
    if (setup_ != Setup::Pending)
        return;
    setup_ = Setup::Confirmed;
    if (setupWaiter_)
        setupWaiter_->set();
}

void GoogleAiStudioLiveSession::failSetup(const QString& text)
{
    if (setup_ != Setup::Pending)
        return;
    setup_ = Setup::Failed;
    setupFailure_ = text;
    if (setupWaiter_)
        setupWaiter_->set();
}

} // namespace quorlin
