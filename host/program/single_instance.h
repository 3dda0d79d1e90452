#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quorlin::host {

// One running program per user: a later start finds the running one through a local
// socket, asks it to bring its window to the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The user's socket: in $XDG_RUNTIME_DIR when it is set, otherwise a name with the
    // user's id in it.
    static QString defaultName();

    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when another instance is running; it has been asked to show its window.
    bool activateRunningInstance();
    // Starts answering later starts; false when the socket cannot be served.
    bool listen();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    void acceptConnections();

    QString name_;
    QLocalServer server_;
};

} // namespace quorlin::host
