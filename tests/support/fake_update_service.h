#pragma once

// A local stand-in for the product's update service over real TLS: it records each
// request's head and answers with the responses a test queued, in order; a queued
// stall reads the request and never answers, a queued drop closes the connection. Like
// real front ends it offers HTTP/2 too, and fails the test of a client that takes it.

#include <deque>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>

#include "tests/support/test_tls.h"

namespace quorlin::test {

class FakeUpdateService : public QTcpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool stall = false; // never answer
        bool drop = false;  // close the connection without answering

        static Response stalled() { return {0, {}, true}; }
        static Response dropped() { return {0, {}, false, true}; }
    };

    FakeUpdateService()
    {
        listen(QHostAddress::LocalHost);
        if (TlsFront::wanted()) {
            front_ = std::make_unique<TlsFront>();
            frontPort_ = front_->open(serverPort(), ServerIdentity::Trusted, true);
        }
    }
    ~FakeUpdateService() override { close(); }

    // The address of the service's one resource.
    QUrl address() const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/v1/latest").arg(front_ ? frontPort_ : serverPort()));
    }

    void enqueue(Response response) { responses_.push_back(std::move(response)); }
    void enqueue(int status, QByteArray body) { enqueue(Response{status, std::move(body), false, false}); }

    // The request heads (request line and headers) as they arrived.
    const std::vector<QByteArray>& requests() const { return requests_; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (front_) { // the front has served TLS already
            auto* socket = new QTcpSocket(this);
            if (socket->setSocketDescriptor(descriptor))
                serve(socket);
            else
                delete socket;
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        QSslConfiguration tls = serverTlsConfiguration();
        tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        socket->setSslConfiguration(tls);
        connect(socket, &QSslSocket::encrypted, socket, [socket] {
            if (socket->sslConfiguration().nextNegotiatedProtocol() == QSslConfiguration::ALPNProtocolHTTP2) {
                ADD_FAILURE() << "A client chose HTTP/2, which the program never offers";
                socket->abort();
            }
        });
        serve(socket);
        socket->startServerEncryption();
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isNull())
                return;
            requests_.push_back(buffer->left(end));
            *buffer = QByteArray(); // answered once
            answer(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void answer(QTcpSocket* socket)
    {
        if (responses_.empty()) {
            socket->abort();
            return;
        }
        const Response response = responses_.front();
        responses_.pop_front();
        if (response.drop)
            socket->abort();
        if (response.drop || response.stall)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status)
                          + " Answer\r\n"
                            "Content-Type: application/json; charset=UTF-8\r\n"
                            "Content-Length: "
                          + QByteArray::number(response.body.size())
                          + "\r\n"
                            "Connection: close\r\n\r\n";
        socket->write(head + response.body);
        socket->disconnectFromHost();
    }

    std::deque<Response> responses_;
    std::vector<QByteArray> requests_;
    std::unique_ptr<TlsFront> front_; // serves TLS where this process cannot
    quint16 frontPort_ = 0;
};

} // namespace quorlin::test
