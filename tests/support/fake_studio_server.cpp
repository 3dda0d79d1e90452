/*
 * Plays the server end of a live-translation WebSocket session for tests, with three listeners for
 * clients that are to be accepted, refused or left hanging. The handshake mode in force when url()
 * is called picks the listener the client reaches, so listen() has to succeed first. An accepted
 * client has its path and key checked, then its first parsed message is compared with the exact
 * setup expected, and later ones must be single audio chunks. Deviations are collected through
 * addProblem(), and callbacks let a test answer or observe each stage. The newest connection is
 * shared state: the short forms of send() and close(), and drop(), act on it.
 */
#include "tests/support/fake_studio_server.h"

#include <memory>

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <nlohmann/json.hpp>

#include "app/studio/web_socket_error_signal.h"

namespace quorlin::test {

namespace {

const char* bidiGenerateContentPath()
{
    return "/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent";
}

// An upgrade turned down the way web front ends answer any HTTP/1.1 request: with a
// status and a body, keeping the connection open for the next request, so the client
// must act on the status line itself.
QByteArray refusal(int status, const QByteArray& reason)
{
    // Only the number follows the status asked for; the message and "PERMISSION_DENIED" stay the
    // same for any status.
    const QByteArray body = R"({"error": {"code": )" + QByteArray::number(status)
                            + R"(, "message": "The caller does not have permission", "status": "PERMISSION_DENIED"}})";
    // Content-Length is what tells the client where the body ends, since the connection stays
    // open. Status 403 with reason "Forbidden" starts with "HTTP/1.1 403 Forbidden".
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

} // namespace

FakeStudioServer::FakeStudioServer(ServerIdentity identity)
    : identity_(identity),
      server_(new QWebSocketServer(QStringLiteral("fake-studio"),
                                   TlsFront::wanted() ? QWebSocketServer::NonSecureMode : QWebSocketServer::SecureMode,
                                   this)),
      stallServer_(new QTcpServer(this))
{
    // With a front, TLS ends there and both servers behind it speak plain TCP; without one they
    // take the server identity themselves.
    if (TlsFront::wanted()) {
        refuseServer_ = new QTcpServer(this); // behind a front of its own, see listen()
    } else {
        auto* refuseServer = new QSslServer(this);
        refuseServer->setSslConfiguration(serverTlsConfiguration(identity));
        refuseServer_ = refuseServer;
        server_->setSslConfiguration(serverTlsConfiguration(identity));
    }
    // The default answer to a valid setup. A callback put in its place must send this itself if
    // the client is to see it.
    onSetup = [](FakeStudioServer& server) { server.send(R"({"setupComplete": {}})"); };
    connect(server_, &QWebSocketServer::newConnection, this, &FakeStudioServer::onNewConnection);
    // QSslServer queues a socket only after its TLS handshake, and this signal comes once the
    // socket is queued; newConnection could come too early to find it.
    connect(refuseServer_, &QTcpServer::pendingConnectionAvailable, this, &FakeStudioServer::onRefusedConnection);
    // These sockets are accepted and kept but never written to, so the client's TLS hello gets no
    // answer.
    connect(stallServer_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = stallServer_->nextPendingConnection()) {
            socket->setParent(this);
            ++stalledConnectionCount_;
        }
    });
}

FakeStudioServer::~FakeStudioServer() = default;

bool FakeStudioServer::listen(const QHostAddress& address, quint16 port)
{
    // Only the accepting server gets the requested port; the other two take any free one, so a
    // fixed port cannot make them collide.
    if (!server_->listen(address, port) || !stallServer_->listen(address, 0) || !refuseServer_->listen(address, 0))
        return false;
    // The fronts come last because each needs the port its server has already been given. A front
    // port of 0 means it could not open.
    if (TlsFront::wanted()) {
        serverFront_ = std::make_unique<TlsFront>();
        refuseFront_ = std::make_unique<TlsFront>();
        serverFrontPort_ = serverFront_->open(server_->serverPort(), identity_, false);
        refuseFrontPort_ = refuseFront_->open(refuseServer_->serverPort(), identity_, false);
        return serverFrontPort_ != 0 && refuseFrontPort_ != 0;
    }
    return true;
}

QString FakeStudioServer::errorString() const
{
    if (serverFront_ && (serverFrontPort_ == 0 || refuseFrontPort_ == 0))
        return serverFront_->errorString() + refuseFront_->errorString();
    // Checked in the order listen() tries them: after one failure the later servers were never
    // started, and their error strings would say nothing.
    if (!server_->isListening())
        return server_->errorString();
    return stallServer_->isListening() ? refuseServer_->errorString() : stallServer_->errorString();
}

QUrl FakeStudioServer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("wss"));
    url.setHost(server_->serverAddress().toString());
    // The mode is read now, so a URL handed out earlier keeps leading to the listener chosen then.
    switch (handshake_) {
    case Handshake::Accept:
        url.setPort(serverFront_ ? serverFrontPort_ : server_->serverPort());
        break;
    case Handshake::Refuse:
        url.setPort(refuseFront_ ? refuseFrontPort_ : refuseServer_->serverPort());
        break;
    case Handshake::Stall:
        url.setPort(stallServer_->serverPort());
        break;
    }
    return url;
}

QByteArray FakeStudioServer::expectedSetupMessage(const QString& targetCode)
{
    // The result is compared byte for byte, so key order and the absence of spaces matter. For the
    // code es this yields "es" with its quotes, giving "targetLanguageCode":"es".
    const std::string code = nlohmann::json(targetCode.toStdString()).dump(); // quoted and escaped
    return QByteArray(R"({"setup":{"model":"models/gemini-3.5-live-translate-preview",)"
                      R"("generationConfig":{"responseModalities":["AUDIO"],"translationConfig":{)"
                      R"("targetLanguageCode":)")
           + QByteArray::fromStdString(code)
           + R"(,"echoTargetLanguage":false}},"inputAudioTranscription":{},"outputAudioTranscription":{}}})";
}

void FakeStudioServer::onNewConnection()
{
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        ++connectionCount_;
        // From here on the newest connection is the target of send() and close(), and the end
        // state of the previous one is forgotten.
        connection_ = socket;
        connectionEnded_ = false;
        clientCloseCode_.reset();

        // A wrong key is recorded and passed to onConnect, but the connection stays open.
        const bool keyValid = checkRequest(socket->requestUrl());
        if (onConnect)
            onConnect(keyValid);

        // Every connection is heard until it ends: a client moving to a new connection
        // may still send on the old one.
        auto setupSeen = std::make_shared<bool>(false);
        // Copied into the handler, so audio still arriving on connection 1 after connection 2
        // opened is booked under 1.
        const int number = connectionCount_;
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, setupSeen, number](const QString& message) { onTextMessage(message, *setupSeen, number); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this](const QByteArray&) { addProblem(QStringLiteral("the client sent a binary frame")); });
        // A client that cuts the connection sends no close frame; Qt then still reports the
        // default close code, so such an end is told apart by the socket error it causes
        // and counted as 1006, the code for a connection closed abnormally.
        auto cut = std::make_shared<bool>(false);
        connect(socket, webSocketErrorSignal(), this, [cut](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                *cut = true;
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket, cut] {
            const int code = *cut ? static_cast<int>(QWebSocketProtocol::CloseCodeAbnormalDisconnection)
                                  : static_cast<int>(socket->closeCode());
            if (onDisconnected)
                onDisconnected(code);
            // An older connection ending must not mark the current one as ended; onDisconnected
            // has already heard of it above.
            if (socket != connection_)
                return;
            connectionEnded_ = true;
            clientCloseCode_ = code;
        });
    }
}

void FakeStudioServer::onRefusedConnection()
{
    while (QTcpSocket* socket = refuseServer_->nextPendingConnection()) {
        socket->setParent(this);
        ++refusedConnectionCount_;
        // The request is read to its end and checked before the refusal goes out.
        struct Request {
            QByteArray head;
            bool answered = false;
        };
        auto request = std::make_shared<Request>();
        const auto readRequest = [this, socket, request] {
            // One refusal per connection: anything sent after the first request is left unread.
            if (request->answered)
                return;
            // The head may arrive in pieces, so it is gathered until the blank line that ends it.
            request->head += socket->readAll();
            if (!request->head.contains("\r\n\r\n"))
                return;
            request->answered = true;
            // "GET <path>?key=<key> HTTP/1.1"
            const QByteArray target = request->head.left(request->head.indexOf("\r\n")).split(' ').value(1);
            // The host is only there to make a complete URL; checkRequest() looks at path and
            // query. The refusal follows whatever the check finds.
            checkRequest(QUrl::fromEncoded("wss://localhost" + target, QUrl::StrictMode));
            socket->write(refusal(refusalStatus_, refusalReason_));
        };
        connect(socket, &QIODevice::readyRead, this, readRequest);
        readRequest(); // what arrived with the TLS handshake
    }
}

bool FakeStudioServer::checkRequest(const QUrl& url)
{
    if (url.path() != QLatin1String(bidiGenerateContentPath()))
        addProblem(QStringLiteral("wrong path: ") + url.path());
    // Compared after percent-decoding, so a key sent as a%2Bb matches an expected a+b.
    const QString key = QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    const bool keyValid = anyKey_ || key == expectedKey_;
    if (!keyValid)
        addProblem(QStringLiteral("wrong key: ") + key);
    // Speaks for the key alone; a wrong path shows up only as a problem.
    return keyValid;
}

void FakeStudioServer::onTextMessage(const QString& message, bool& setupReceived, int connection)
{
    const QByteArray utf8 = message.toUtf8();
    nlohmann::ordered_json parsed;
    try {
        // The ordered type keeps the client's key order, so dumping it again drops whitespace
        // differences but still exposes reordered keys. Text that fails to parse does not use up
        // the setup turn.
        parsed = nlohmann::ordered_json::parse(utf8.begin(), utf8.end());
    } catch (const std::exception& e) {
        addProblem(QStringLiteral("not JSON: ") + QString::fromUtf8(e.what()));
        return;
    }

    if (!setupReceived) {
        // Set before the check, so a rejected setup is not given a second try: the next message is
        // judged as audio.
        setupReceived = true;
        const QByteArray setup = QByteArray::fromStdString(parsed.dump());
        setupMessages_ << setup;
        QString targetCode = expectedTargetCode_;
        // The client's own code is put into the expected text, leaving the rest to be compared. If
        // it is missing or no string, the expected code stays and the comparison fails.
        if (anyTargetCode_) {
            const nlohmann::ordered_json::json_pointer pointer(
                "/setup/generationConfig/translationConfig/targetLanguageCode");
            if (parsed.contains(pointer) && parsed.at(pointer).is_string())
                targetCode = QString::fromStdString(parsed.at(pointer).get<std::string>());
        }
        if (setup != expectedSetupMessage(targetCode)) {
            addProblem(QStringLiteral("unexpected setup: ") + message);
            close(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("Request contains an invalid argument."));
            return;
        }
        if (onSetup)
            onSetup(*this);
        return;
    }

    // {"realtimeInput": {"mediaChunks": [{"mimeType": "audio/pcm;rate=16000", "data": base64}]}}
    const auto problem = [&] { addProblem(QStringLiteral("unexpected message: ") + message); };
    // The size checks here and below make extra keys or a second chunk a problem, not just missing
    // ones.
    if (parsed.size() != 1 || !parsed.contains("realtimeInput"))
        return problem();
    const auto& input = parsed["realtimeInput"];
    if (!input.is_object() || input.size() != 1 || !input.contains("mediaChunks"))
        return problem();
    const auto& chunks = input["mediaChunks"];
    if (!chunks.is_array() || chunks.size() != 1)
        return problem();
    const auto& chunk = chunks[0];
    if (!chunk.is_object() || chunk.size() != 2 || chunk.value("mimeType", "") != "audio/pcm;rate=16000"
        || !chunk.contains("data") || !chunk["data"].is_string())
        return problem();
    const auto data = QByteArray::fromStdString(chunk["data"].get<std::string>());
    auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again catches spellings the decoder tolerates: "AAB=" decodes to two zero bytes,
    // which encode as "AAA=".
    if (!decoded || decoded.decoded.toBase64() != data)
        return problem();
    // A callback takes the audio instead of the lists. Otherwise both lists grow together, so
    // entry i of one belongs to entry i of the other.
    if (onAudio) {
        onAudio(decoded.decoded);
    } else {
        audioChunks_ << decoded.decoded;
        audioConnections_ << connection;
    }
}

void FakeStudioServer::addProblem(const QString& problem)
{
    // Stored first, so onProblem already finds it in the list.
    problems_ << problem;
    if (onProblem)
        onProblem(problem);
}

QWebSocket* FakeStudioServer::newestConnection() const
{
    return connection_;
}

void FakeStudioServer::send(const QByteArray& json, Frame frame)
{
    send(connection_, json, frame);
}

void FakeStudioServer::send(QWebSocket* connection, const QByteArray& json, Frame frame)
{
    // Without a connection the message is silently dropped.
    if (!connection)
        return;
    if (frame == Frame::Binary)
        connection->sendBinaryMessage(json);
    else
        connection->sendTextMessage(QString::fromUtf8(json));
}

void FakeStudioServer::close(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    close(connection_, code, reason);
}

void FakeStudioServer::close(QWebSocket* connection, QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (connection)
        connection->close(code, reason);
}

void FakeStudioServer::drop()
{
    // Cuts the socket without a closing handshake, unlike close(), so the client gets no close
    // code from the server.
    if (connection_)
        connection_->abort();
}

void FakeStudioServer::stopListening()
{
    // Only the accepting listener goes away; the refusing and stalling ones keep listening.
    server_->close();
    serverFront_.reset();
}

} // namespace quorlin::test
