#include "host/program/single_instance.h"

#include "host/program/instance_name.h"
#include "host/program/session_command.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

namespace quorlin::host {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show");
const QByteArray shownAnswer = QByteArrayLiteral("shown\n");
constexpr int connectTimeoutMs = 1000;
// A running instance answers in its next turn of the event loop; a busy one may take longer.
constexpr int answerTimeoutMs = 5000;
// The lock is held only while one start looks and listens, or while an instance stops
// listening; a lock left by a process that died is recognised as stale and taken over.
constexpr int lockTimeoutMs = 10000;
// An instance that is ending drops the connections it has not answered: look again.
constexpr int handOverAttempts = 3;

QString lockFilePath(const QString& name)
{
    // A bare name is a socket in the temporary folder.
    const QString path = QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name;
    return path + QStringLiteral(".lock");
}

enum class Answer { Shown, Gone, Silent };

Answer hand(QLocalSocket& socket, const QByteArray& request)
{
    socket.write(request + '\n');
    socket.waitForBytesWritten(connectTimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n')) {
        const bool more = socket.waitForReadyRead(answerTimeoutMs);
        answer += socket.readAll();
        if (!more && !answer.contains('\n'))
            return socket.state() == QLocalSocket::ConnectedState ? Answer::Silent : Answer::Gone;
    }
    return Answer::Shown;
}

} // namespace

QString SingleInstance::defaultName()
{
    return userInstanceName();
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), lockPath_(lockFilePath(name_))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::handOverToRunningInstance(std::optional<channel::SessionCommand> command)
{
    const QByteArray request = command ? sessionCommandWord(*command) : showRequest;
    for (int attempt = 0; attempt < handOverAttempts; ++attempt) {
        QLockFile lock(lockPath_);
        // Where no lock can be had (a folder we cannot write), the start goes on unguarded.
        lock.tryLock(lockTimeoutMs);
        QLocalSocket socket;
        socket.connectToServer(name_);
        if (!socket.waitForConnected(connectTimeoutMs)) {
            listen();
            return false;
        }
        // The running instance takes the lock to stop listening; it must not wait for us.
        lock.unlock();
        // Gone: it was ending and closed without answering, so look again.
        if (hand(socket, request) != Answer::Gone)
            return true;
    }
    // Something keeps the socket but drops every request: leave it be rather than run twice.
    return true;
}

void SingleInstance::listen()
{
    // Nobody answered, so a socket left there belongs to a program that ended without
    // removing it.
    QLocalServer::removeServer(name_);
    server_.listen(name_);
}

void SingleInstance::release()
{
    if (!server_.isListening())
        return;
    QLockFile lock(lockPath_);
    // A start that is looking right now finishes first; the next one finds nobody.
    lock.tryLock(lockTimeoutMs);
    server_.close();
    // Starts whose connection was taken but not answered would wait in vain.
    for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>())
        socket->abort();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine().trimmed();
            if (request == showRequest)
                emit activationRequested();
            else if (const auto command = sessionCommandOfWord(request))
                emit commandReceived(*command);
            socket->write(shownAnswer);
        });
    }
}

} // namespace quorlin::host
