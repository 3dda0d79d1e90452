#include "app/studio/google_ai_studio_live_session.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include <QObject>
#include <QWebSocket>

#include "app/core/app_preferences.h"
#include "app/core/clock.h"
#include "app/core/exception.h"
#include "app/core/failure_text.h"
#include "app/core/key_mask.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/interface_texts.h"
#include "app/i18n/persian_texts.h"
#include "app/studio/one_shot_event.h"
#include "app/studio/studio_connection_failure.h"
#include "app/studio/studio_wire.h"
#include "app/studio/web_socket_error_signal.h"
#include "channel/pcm_length.h"

namespace quorlin {

namespace {

QString connectTimeoutText(std::chrono::milliseconds limit)
{
    return QStringLiteral("The Google Live API did not answer within %1 seconds.")
        .arg(static_cast<double>(limit.count()) / 1000.0);
}

// Audio held while no connection can take it: enough for a slow reconnection.
constexpr qsizetype longestHeldAudio = channel::pcmBytes(std::chrono::seconds(10), channel::audioSampleRate);

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace

QUrl GoogleAiStudioLiveSession::defaultServer()
{
    return QUrl(QStringLiteral("wss://generativelanguage.googleapis.com"));
}

GoogleAiStudioLiveSession::GoogleAiStudioLiveSession(Settings settings, Callbacks callbacks)
    : settings_(std::move(settings)), callbacks_(std::move(callbacks)),
      clock_(settings_.clock ? settings_.clock : &systemClock()), context_(std::make_unique<QObject>())
{
    transcript_ = std::make_unique<StudioTranscript>(
        *clock_, settings_.limits.transcriptQuiet,
        [this](const QString& source, const QString& translated) { callbacks_.onTranscript(source, translated); });
    nextConnectTimer_ =
        clock_->createTimer(true, [this] { handoverFailed(connectTimeoutText(settings_.limits.connect)); });
    retireTimer_ = clock_->createTimer(true, [this] { retire(); });
    reconnectTimer_ = clock_->createTimer(true, [this] { reconnect(); });
}

GoogleAiStudioLiveSession::~GoogleAiStudioLiveSession()
{
    stopListening();
    transcript_.reset();
    if (socket_)
        socket_->abort();
    context_.reset(); // deletes the socket
}

QString GoogleAiStudioLiveSession::targetLanguageCode(const QString& code)
{
    return studioTargetLanguageCode(code);
}

QString GoogleAiStudioLiveSession::safeError(const QString& text) const
{
    // The key also travels percent-encoded in the address, which transport errors may quote.
    return maskKeys(text, keyFormsToMask(endpoint(), settings_.apiKey));
}

const GoogleAiStudioLiveSession::HeardTurn& GoogleAiStudioLiveSession::heardTurn() const
{
    return transcript_->heardTurn();
}

QUrl GoogleAiStudioLiveSession::endpoint() const
{
    return studioEndpoint(settings_.server, settings_.apiKey);
}

QCoro::Task<> GoogleAiStudioLiveSession::start()
{
    if (closed_ || socket_)
        co_return; // a session connects once
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context_.get());
    socket->setSslConfiguration(settings_.tls);
    socket_ = socket;

    // 1. Connect, within the connect limit. Listening starts the moment the connection
    // opens, before anything is sent. A socket that fails before it opens (a refused
    // upgrade, TLS, TCP) does not always end the connection, so its error ends the wait.
    OneShotEvent opened(context_.get());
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
    connectTimer->start(settings_.limits.connect);
    socket->open(endpoint());
    co_await opened;
    QObject::disconnect(onConnected);
    QObject::disconnect(onEnded);
    QObject::disconnect(onFailed);
    connectTimer->stop();

    if (closed_)
        co_return;
    if (!connected) {
        QString failure;
        if (timedOut)
            failure = connectTimeoutText(settings_.limits.connect);
        else
            failure = studioConnectionFailureText(socket->errorString());
        releaseSocket();
        throw Exception(safeError(failure));
    }

    // 2. The setup, then the wait for its confirmation.
    socket->sendTextMessage(studioSetupMessage(targetLanguageCode(settings_.preferences->targetLanguage)));
    if (setup_ == Setup::Pending) {
        OneShotEvent answered(context_.get());
        setupWaiter_ = &answered;
        auto setupTimer = clock_->createTimer(true, [&answered] { answered.set(); });
        setupTimer->start(settings_.limits.setupWait);
        co_await answered;
        setupWaiter_ = nullptr;
    }
    if (closed_)
        co_return;
    if (setup_ == Setup::Failed)
        throw Exception(setupFailure_);
    started_ = true;
    callbacks_.onStatus(texts::studioConnected());
}

void GoogleAiStudioLiveSession::sendAudio(const QByteArray& pcm)
{
    if (pcm.isEmpty() || setup_ == Setup::Pending)
        return;
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        sendAudioNow(pcm);
    } else if (next_ || reconnecting_) {
        // Between two connections: kept for the next one, the oldest going first.
        heldAudio_.append(pcm);
        qsizetype held = 0;
        for (const QByteArray& chunk : heldAudio_)
            held += chunk.size();
        while (held > longestHeldAudio && heldAudio_.size() > 1)
            held -= heldAudio_.takeFirst().size();
    }
}

void GoogleAiStudioLiveSession::sendAudioNow(const QByteArray& pcm)
{
    const QString message = studioAudioMessage(pcm);
    if (socket_->sendTextMessage(message) < message.size())
        callbacks_.onError(safeError(withoutCodeNames(socket_->errorString())));
    if (callbacks_.onSentAudio)
        callbacks_.onSentAudio(pcm.size());
}

QCoro::Task<> GoogleAiStudioLiveSession::close()
{
    closed_ = true;
    transcript_->flush();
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
    if (socket->state() == QAbstractSocket::ConnectedState) {
        OneShotEvent ended(context_.get());
        const auto onEnded =
            QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [&ended] { ended.set(); });
        auto closeTimer = clock_->createTimer(true, [&ended] { ended.set(); });
        closeTimer->start(settings_.limits.connect);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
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

void GoogleAiStudioLiveSession::startListening()
{
    listener_.clear();
    listenTo(socket_);
}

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

void GoogleAiStudioLiveSession::stopListening()
{
    for (const auto& connection : std::exchange(listener_, {}))
        QObject::disconnect(connection);
}

void GoogleAiStudioLiveSession::onMessage(const QByteArray& utf8, bool binary, QWebSocket* from)
{
    try {
        handleMessage(utf8, binary, from);
    } catch (const std::exception& failure) {
        callbacks_.onError(persian::studioUnreadable(safeError(withoutCodeNames(QString::fromUtf8(failure.what())))));
    }
}

void GoogleAiStudioLiveSession::handleMessage(const QByteArray& utf8, bool binary, QWebSocket* from)
{
    const std::optional<StudioServerMessage> message = readStudioMessage(utf8, binary);
    if (!message)
        return;
    if (message->error) {
        if (from == next_)
            handoverFailed(*message->error);
        else
            reportServerError(*message->error);
        return;
    }
    // Any other answer confirms the setup.
    if (from == next_)
        switchOver();
    else
        confirmSetup();
    if (message->setupComplete)
        return;
    if (message->goAway)
        goAway(*message->goAway, from);
    else
        handleContent(*message, from);
}

void GoogleAiStudioLiveSession::goAway(std::chrono::milliseconds timeLeft, QWebSocket* from)
{
    if (from != socket_)
        return;
    goingAway_ = true;
    retireAfter_ = timeLeft;
    beginHandover();
}

void GoogleAiStudioLiveSession::handleContent(const StudioServerMessage& message, QWebSocket* from)
{
    transcript_->add(message.heard, message.spoken);
    bool& turnOpen = from == retiring_ ? retiringTurnOpen_ : turnOpen_;
    if (message.heard || message.spoken)
        turnOpen = true;
    for (const QByteArray& audio : message.audio) {
        turnOpen = true;
        callbacks_.onTranslatedAudio(audio);
    }
    if (message.audioUnreadable)
        throw std::runtime_error("the audio data is not valid base64");
    if (message.turnComplete) {
        transcript_->flush();
        callbacks_.onStatus(texts::studioListening());
        turnOpen = false;
        if (callbacks_.onTurnComplete)
            callbacks_.onTurnComplete();
        if (from == retiring_)
            retire();
    }
}

void GoogleAiStudioLiveSession::reportServerError(const QString& text)
{
    const QString masked = safeError(text);
    callbacks_.onError(masked);
    failSetup(masked);
}

void GoogleAiStudioLiveSession::onConnectionError(QWebSocket* socket)
{
    if (socket == next_) {
        handoverFailed(studioConnectionFailureText(socket->errorString()));
        return;
    }
    // The end of a connection that announced it, or that is being retired, is expected;
    // once the session has started, the end of its connection follows an error and is
    // handled there.
    if (socket != socket_ || goingAway_ || started_)
        return;
    const QString text = safeError(withoutCodeNames(socket->errorString()));
    callbacks_.onError(text);
    failSetup(text);
}

void GoogleAiStudioLiveSession::onConnectionClosed(QWebSocket* socket, bool closingFrameSeen)
{
    const QString reason = socket->closeReason().trimmed();
    std::optional<int> closeCode;
    if (closingFrameSeen)
        closeCode = static_cast<int>(socket->closeCode());
    const QString code = closeCode ? QString::number(*closeCode) : QStringLiteral("null");
    if (socket == next_) {
        const QString text = persian::studioClosed(reason, code);
        if (closingFrameSeen) {
            handoverFailed(text);
            return;
        }
        // A connection that could not open ends before its error is reported, which
        // names the cause: that error goes first when it follows.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, socket, text] {
                if (socket == next_)
                    handoverFailed(text);
            },
            Qt::QueuedConnection);
        return;
    }
    if (socket != socket_) {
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
    const QString message = safeError(persian::studioClosed(reason, code));
    if (!started_) {
        failSetup(message);
        callbacks_.onError(message);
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
    std::optional<std::chrono::milliseconds> pause;
    if (StudioReconnectPolicy::worthRetrying(closeCode, reason))
        pause = reconnectPolicy_.nextPause(clock_->now());
    if (!pause) {
        endForGood(message);
        return;
    }
    reconnecting_ = true;
    callbacks_.onStatus(texts::studioReconnecting(std::chrono::duration_cast<std::chrono::seconds>(*pause).count()));
    reconnectTimer_->start(*pause);
}

void GoogleAiStudioLiveSession::reconnect()
{
    if (!closed_ && reconnecting_ && !next_)
        openNext();
}

void GoogleAiStudioLiveSession::endForGood(const QString& text)
{
    reconnecting_ = false;
    reconnectTimer_->stop();
    heldAudio_.clear();
    if (!text.isEmpty())
        callbacks_.onError(safeError(text));
    if (callbacks_.onEnded)
        callbacks_.onEnded();
}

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
    socket->setSslConfiguration(settings_.tls);
    next_ = socket;
    listenTo(socket);
    QObject::connect(socket, &QWebSocket::connected, context_.get(), [this, socket] {
        if (socket == next_)
            socket->sendTextMessage(studioSetupMessage(targetLanguageCode(settings_.preferences->targetLanguage)));
    });
    nextConnectTimer_->start(settings_.limits.connect + settings_.limits.setupWait);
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
    retiring_ = std::exchange(socket_, next);
    retiringTurnOpen_ = std::exchange(turnOpen_, false);
    goingAway_ = false;
    confirmSetup(); // the first connection may never have said so
    for (const QByteArray& chunk : std::exchange(heldAudio_, {}))
        sendAudioNow(chunk);
    if (retiring_ && retiringTurnOpen_)
        retireTimer_->start(retireAfter_);
    else
        retire();
    if (std::exchange(reconnecting_, false))
        callbacks_.onStatus(texts::studioConnected());
}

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
        callbacks_.onError(safeError(text));
}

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
