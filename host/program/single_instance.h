#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace quorlin::host {

// One running program per user: a later start finds the running one through a local
// socket, hands it a request (bring the window to the front, or a word such as
// "toggle"), and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The user's socket (host/program/<os>/instance_name.cpp).
    static QString defaultName();

    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when another instance is running and has taken the request ("show" brings its
    // window to the front): this start should end. Otherwise this instance now answers later starts (unless the socket
    // cannot be served). Looking for a running instance and listening happen under a lock file beside the socket, so
    // starts at the same moment end with exactly one running.
    bool handOverToRunningInstance(const QByteArray& request = QByteArrayLiteral("show"));

    // Stops answering later starts, so that a start while this instance is ending runs
    // on its own instead of asking a window that is about to go.
    void release();

signals:
    // A later start asked for the window.
    void activationRequested();
    // A later start asked for something else; the word it sent, e.g. "toggle".
    void requestReceived(const QString& request);

private:
    void listen();
    void acceptConnections();

    QString name_;
    QString lockPath_;
    QLocalServer server_;
};

} // namespace quorlin::host
