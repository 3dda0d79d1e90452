#include "app/update/update_checker.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <nlohmann/json.hpp>

#include "app/i18n/persian_texts.h"
#include "app/net/send_once.h"

namespace quorlin {

namespace {

// A failure whose text follows the message "the check could not be done: ".
struct CheckFailure {
    QString text;
};

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Aborts the reply if it still runs; deleted later because it may be emitting the
// signal that resumed the check.
struct ReplyCloser {
    void operator()(QNetworkReply* reply) const
    {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

QString describeLimit(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QString::number(limit.count() / 1000) + QStringLiteral(" s");
    return QString::number(limit.count()) + QStringLiteral(" ms");
}

// The connection limit runs from issuing the request until TLS is established (for a
// plain connection: until the request is written); the response limit from there until
// the status line and headers arrive. Expiry aborts the reply from the event loop.
class ReplyLimits {
public:
    enum class Expired { None, Connect, Response };

    ReplyLimits(QNetworkReply* reply, const UpdateConnection& connection)
        : responseLimit_(connection.responseStartTimeout)
    {
        connectTimer_.setSingleShot(true);
        connectTimer_.setTimerType(Qt::PreciseTimer);
        responseTimer_.setSingleShot(true);
        responseTimer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&connectTimer_, &QTimer::timeout, reply, [this, reply] { expire(reply, Expired::Connect); });
        QObject::connect(&responseTimer_, &QTimer::timeout, reply, [this, reply] { expire(reply, Expired::Response); });
        QObject::connect(reply, &QNetworkReply::encrypted, &connectTimer_, [this] { connected(); });
        QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer_, [this] { connected(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &responseTimer_, [this] {
            connected();
            responseTimer_.stop();
            headersArrived_ = true;
        });
        connectTimer_.start(connection.connectTimeout);
    }

    Expired expired() const { return expired_; }

private:
    void connected()
    {
        if (!connectTimer_.isActive())
            return;
        connectTimer_.stop();
        if (!headersArrived_)
            responseTimer_.start(responseLimit_);
    }

    void expire(QNetworkReply* reply, Expired which)
    {
        if (expired_ != Expired::None)
            return;
        expired_ = which;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    std::chrono::milliseconds responseLimit_;
    QTimer connectTimer_;
    QTimer responseTimer_;
    Expired expired_ = Expired::None;
    bool headersArrived_ = false;
};

// Errors that mean no complete HTTP response arrived (Qt also reports 4xx and 5xx
// statuses as errors; those responses are complete).
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

UpdateCheckResult messageOnly(const QString& message)
{
    UpdateCheckResult result;
    result.message = message;
    return result;
}

QNetworkRequest buildRequest(const UpdateConnection& connection)
{
    QNetworkRequest request(connection.address);
    request.setSslConfiguration(connection.tlsConfiguration);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("user-agent", QByteArray("Quorlin/") + appVersion);
    request.setRawHeader("accept", "application/json");
    return request;
}

// The outcome of the exchange once the reply has finished.
UpdateCheckResult readReply(QNetworkReply* reply, const ReplyLimits& limits, const UpdateConnection& connection)
{
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        if (limits.expired() == ReplyLimits::Expired::Response)
            return messageOnly(persian::updateTimedOut());
        if (limits.expired() == ReplyLimits::Expired::Connect) {
            const QUrl& url = connection.address;
            const QString authority =
                url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
            return messageOnly(persian::updateCheckFailed(QStringLiteral("No connection to ") + authority
                                                         + QStringLiteral(" within ")
                                                         + describeLimit(connection.connectTimeout) + QLatin1Char('.')));
        }
    }
    if (error != QNetworkReply::NoError && (!status.isValid() || isTransportError(error))) {
        return messageOnly(persian::updateCheckFailed(net::transportFailureReason(*reply)));
    }
    return UpdateChecker::interpretResponse(status.toInt(), reply->readAll());
}

QCoro::Task<UpdateCheckResult> exchange(UpdateConnection connection)
{
    const QNetworkRequest request = buildRequest(connection);
    // A client of its own for this one check: nothing is shared or kept open after it.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    manager->setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply, ReplyCloser> reply(net::sendOnce(*manager, request, "GET"));
    const ReplyLimits limits(reply.get(), connection);
    QNetworkReply* pending = reply.get();
    co_await pending;
    co_return readReply(pending, limits, connection);
}

// A JSON value "as text": a string as it is, null as missing, anything else in its
// JSON form (the number 2 gives "2").
std::optional<QString> textOf(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw CheckFailure{QStringLiteral("The response is not valid UTF-8.")};
    return text;
}

// The object a text holds; nullopt when it holds no JSON or no object.
std::optional<nlohmann::json> objectIn(const QString& text)
{
    nlohmann::json value = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

UpdateCheckResult successfulAnswer(const nlohmann::json& answer)
{
    const QString unreadable = persian::updateUnreadable();
    std::optional<nlohmann::json> data;
    const auto it = answer.find("data");
    if (it != answer.end() && it->is_object())
        data = *it;
    else if (it != answer.end() && it->is_string() && !it->get<std::string>().empty())
        data = objectIn(QString::fromStdString(it->get<std::string>()));
    if (!data)
        return messageOnly(unreadable);

    UpdateCheckResult result;
    result.version = textOf(*data, "new_version").value_or(textOf(*data, "version").value_or(QString()));
    result.downloadLink = textOf(*data, "download_link").value_or(QString());
    const auto sections = data->find("sections");
    if (sections != data->end() && sections->is_object())
        result.changelog = textOf(*sections, "changelog").value_or(QString());
    if (result.version.isEmpty())
        return messageOnly(persian::updateWithoutVersion());
    result.updateAvailable = UpdateChecker::compareVersions(result.version) > 0;
    result.message = result.updateAvailable ? persian::updateReady(result.version) : persian::upToDate();
    return result;
}

UpdateCheckResult unsuccessfulAnswer(const nlohmann::json& answer)
{
    const QString message = textOf(answer, "msg").value_or(QString());
    if (message.toLower().contains(QLatin1String("no update found")))
        return messageOnly(persian::noNewVersion());
    return messageOnly(message.isEmpty() ? persian::updateUnavailable() : message);
}

std::vector<qint64> versionNumbers(const QString& version)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    std::vector<qint64> numbers;
    for (const QString& piece : version.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        numbers.push_back(ok ? number : 0);
    }
    return numbers;
}

} // namespace

UpdateChecker::UpdateChecker(UpdateConnection connection) : connection_(std::move(connection)) {}

QCoro::Task<UpdateCheckResult> UpdateChecker::checkForUpdate() const
{
    return exchange(connection_);
}

int UpdateChecker::compareVersions(const QString& remote)
{
    return compareVersions(remote, QString::fromLatin1(appVersion));
}

int UpdateChecker::compareVersions(const QString& remote, const QString& local)
{
    const std::vector<qint64> theirs = versionNumbers(remote);
    const std::vector<qint64> ours = versionNumbers(local);
    const size_t length = std::max(theirs.size(), ours.size());
    for (size_t i = 0; i < length; ++i) {
        const qint64 a = i < theirs.size() ? theirs[i] : 0;
        const qint64 b = i < ours.size() ? ours[i] : 0;
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}

UpdateCheckResult UpdateChecker::interpretResponse(int status, const QByteArray& body)
{
    if (status < 200 || status > 299)
        return messageOnly(persian::updateServerAnswered(status));
    try {
        const std::string text = strictUtf8(body).trimmed().toStdString();
        const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
        if (answer.is_discarded())
            throw CheckFailure{QStringLiteral("The response is not valid JSON.")};
        if (!answer.is_object())
            throw CheckFailure{QStringLiteral("The response is not a JSON object.")};
        const auto flag = answer.find("status");
        if (flag != answer.end() && flag->is_boolean() && flag->get<bool>())
            return successfulAnswer(answer);
        return unsuccessfulAnswer(answer);
    } catch (const CheckFailure& failure) {
        return messageOnly(persian::updateCheckFailed(failure.text));
    }
}

QString UpdateChecker::plainChangelog(const QString& changelog)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    return QString(changelog).replace(tags, QStringLiteral(" ")).trimmed();
}

} // namespace quorlin
