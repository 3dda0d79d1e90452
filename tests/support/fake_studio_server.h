#pragma once

// A local stand-in for the Gemini Live API (BidiGenerateContent over wss), scripted per
// test. It speaks the real wire format: JSON in text or binary frames, close codes with
// reasons, connections that end without a close frame, handshakes that never finish,
// upgrades refused with an HTTP status.
//
// It checks what the client sends: the address and key, the setup message (members,
// their order, the model and the target code) as the first message, and audio messages
// after it. Every deviation is recorded in problems(); a bad setup is also answered with
// close code 1007, as the real service does.

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include "tests/support/test_tls.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace quorlin::test {

class FakeStudioServer : public QObject {
public:
    enum class Handshake {
        Accept,
        Refuse, // answers the upgrade request with the refusal status and keeps the connection open
        Stall,  // accepts the TCP connection and never answers
    };
    enum class Frame { Text, Binary };

    explicit FakeStudioServer(ServerIdentity identity = ServerIdentity::Trusted);
    ~FakeStudioServer() override;

    // Listens for wss and, separately, for the stalling and the refusing handshakes;
    // port 0 picks a free port.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    // Why listen() failed.
    QString errorString() const;
    // The server's address for the client: the listener that plays the handshake.
    QUrl url() const;

    // The script.
    void setHandshake(Handshake handshake) { handshake_ = handshake; }
    // The status line of a refused upgrade; 403 Forbidden unless set.
    void setRefusal(int status, const QByteArray& reason)
    {
        refusalStatus_ = status;
        refusalReason_ = reason;
    }
    void setExpectedApiKey(const QString& key) { expectedKey_ = key; }
    void setExpectedTargetCode(const QString& code) { expectedTargetCode_ = code; }
    // Long-running uses: any key counts as the expected one; any target code is accepted
    // in an otherwise exact setup message.
    void acceptAnyApiKey() { anyKey_ = true; }
    void acceptAnyTargetCode() { anyTargetCode_ = true; }
    // What the server does once a valid setup has arrived; by default it answers
    // {"setupComplete": {}} in a binary frame. Set an empty function to stay silent.
    std::function<void(FakeStudioServer&)> onSetup;
    // Optional observers. onConnect gets whether the connection's key is the expected one;
    // onAudio gets every decoded audio chunk, which is then not kept in audioChunks();
    // onProblem gets each entry as it joins problems(); onDisconnected gets the close code
    // of every connection once it has ended.
    std::function<void(bool keyValid)> onConnect;
    std::function<void(const QByteArray& pcm)> onAudio;
    std::function<void(const QString& problem)> onProblem;
    std::function<void(int closeCode)> onDisconnected;

    // Actions on the newest connection.
    void send(const QByteArray& json, Frame frame = Frame::Binary);
    void close(QWebSocketProtocol::CloseCode code, const QString& reason = {});
    void drop(); // ends the TCP connection without a close frame
    // Takes no more connections: a new one is refused by the system, as by a server that is down.
    void stopListening();
    // The newest connection, for acting on it after newer ones have come.
    QWebSocket* newestConnection() const;
    void send(QWebSocket* connection, const QByteArray& json, Frame frame = Frame::Binary);
    void close(QWebSocket* connection, QWebSocketProtocol::CloseCode code, const QString& reason = {});

    // What happened.
    int connectionCount() const { return connectionCount_; }
    int stalledConnectionCount() const { return stalledConnectionCount_; }
    int refusedConnectionCount() const { return refusedConnectionCount_; }
    QList<QByteArray> setupMessages() const { return setupMessages_; }
    QList<QByteArray> audioChunks() const { return audioChunks_; }
    // The connection (1 for the first) each of audioChunks() came on.
    QList<int> audioConnections() const { return audioConnections_; }
    // The close code of the client's closing frame on the newest connection, once it ended.
    std::optional<int> clientCloseCode() const { return clientCloseCode_; }
    bool connectionEnded() const { return connectionEnded_; }
    QStringList problems() const { return problems_; }

    // The setup message a client must send for a target code, as compact JSON.
    static QByteArray expectedSetupMessage(const QString& targetCode);

private:
    void onNewConnection();
    void onRefusedConnection();
    bool checkRequest(const QUrl& url);
    void onTextMessage(const QString& message, bool& setupReceived, int connection);
    void addProblem(const QString& problem);

    Handshake handshake_ = Handshake::Accept;
    int refusalStatus_ = 403;
    QByteArray refusalReason_ = "Forbidden";
    QString expectedKey_;
    QString expectedTargetCode_;
    bool anyKey_ = false;
    bool anyTargetCode_ = false;
    ServerIdentity identity_;
    QWebSocketServer* server_;
    QTcpServer* stallServer_;
    QTcpServer* refuseServer_; // serves TLS itself, or behind refuseFront_
    std::unique_ptr<TlsFront> serverFront_;
    std::unique_ptr<TlsFront> refuseFront_;
    quint16 serverFrontPort_ = 0;
    quint16 refuseFrontPort_ = 0;
    QPointer<QWebSocket> connection_;
    int connectionCount_ = 0;
    int stalledConnectionCount_ = 0;
    int refusedConnectionCount_ = 0;
    bool connectionEnded_ = false;
    std::optional<int> clientCloseCode_;
    QList<QByteArray> setupMessages_;
    QList<QByteArray> audioChunks_;
    QList<int> audioConnections_;
    QStringList problems_;
};

} // namespace quorlin::test
