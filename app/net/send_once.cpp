#include "app/net/send_once.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QIODevice>

#include "app/core/failure_text.h"

namespace quorlin::net {

namespace {

// A request body that can be read once and never rewound.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - read_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, bytes_.size() - read_);
        if (count <= 0)
            return -1;
        std::memcpy(data, bytes_.constData() + read_, static_cast<size_t>(count));
        read_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 read_ = 0;
};

} // namespace

QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb,
                        QByteArray body)
{
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new OneShotBody(std::move(body), nullptr);
    QNetworkReply* reply =
        verb == "POST" ? manager.post(request, device) : manager.sendCustomRequest(request, verb, device);
    // The body goes with its reply, as with QNetworkAccessManager's own calls, so that a
    // manager serving many requests does not collect them.
    device->setParent(reply);
    return reply;
}

QString transportFailureReason(const QNetworkReply& reply)
{
    if (reply.error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("Connection closed");
    QString reason = withoutCodeNames(reply.errorString());
    if (reason.isEmpty())
        reason = QStringLiteral("Network error ") + QString::number(static_cast<int>(reply.error()));
    return reason;
}

} // namespace quorlin::net
