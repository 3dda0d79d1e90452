#pragma once

#include <optional>

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "channel/session_command.h"

namespace quorlin::host {

// One running program per user: a later start finds the running one through a local
// socket, hands it a request (bring the window to the front, or a session command), and
// ends. On the socket a request is a word and a newline ("show", or the command's word
// such as "toggle"), answered by "shown" and a newline.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The user's socket (host/program/<os>/instance_name.cpp).
    static QString defaultName();

    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when another instance is running and has taken the request (without a command,
    // to bring its window to the front): this start should end. Otherwise this instance now answers later starts
    // (unless the socket cannot be served). Looking for a running instance and listening happen under a lock file
    // beside the socket, so starts at the same moment end with exactly one running.
    bool handOverToRunningInstance(std::optional<channel::SessionCommand> command = std::nullopt);

    // Stops answering later starts, so that a start while this instance is ending runs
    // on its own instead of asking a window that is about to go.
    void release();

signals:
    // A later start asked for the window.
    void activationRequested();
    // A later start handed over a session command. A word that names no command (from
    // another version, say) is answered and otherwise ignored.
    void commandReceived(quorlin::channel::SessionCommand command);

private:
    void listen();
    void acceptConnections();

    QString name_;
    QString lockPath_;
    QLocalServer server_;
};

} // namespace quorlin::host
