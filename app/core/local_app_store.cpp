#include "app/core/local_app_store.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "app/core/time_limit.h"
#include "channel/contract.h"

namespace quorlin {

using namespace channel::platform;

namespace {

std::optional<nlohmann::json> readJsonObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return settingsObject(bytes);
}

// Empty on success, otherwise the reason.
//
// The new content is written beside the file and then moved over it. On Windows that
// move fails while any other program has the file open without sharing its deletion,
// as Qt itself, scanners, indexers and backup tools do, mostly for a moment. So a
// failed move is tried again for a short while before it counts as a failure.
QString writeFileAtomically(const QString& path, const QByteArray& content)
{
    for (int attempt = 1;; ++attempt) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        if (file.write(content) != content.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        if (file.commit())
            return {};
        if (attempt == LocalAppStore::replaceAttempts)
            return file.errorString();
        QThread::msleep(static_cast<unsigned long>(LocalAppStore::replacePause.count()));
    }
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool moveReplacing(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::rename(from, to);
}

// Built outside the coroutines: g++ 12 rejects braced maps with string literals in them.
channel::Value secretArguments(const QString& name)
{
    return channel::ValueMap{{ReadSecret::nameKey, name.toStdString()}};
}

channel::Value secretArguments(const QString& name, const QString& value)
{
    return channel::ValueMap{{WriteSecret::nameKey, name.toStdString()}, {WriteSecret::valueKey, value.toStdString()}};
}

QString keyringSilence()
{
    return QStringLiteral("The system keyring did not answer within %1 seconds")
        .arg(LocalAppStore::secretAnswerLimit.count());
}

} // namespace

std::optional<nlohmann::json> settingsObject(const QByteArray& content)
{
    auto object = nlohmann::json::parse(content.begin(), content.end(), nullptr, /*allow_exceptions=*/false);
    if (!object.is_object())
        return std::nullopt;
    return object;
}

QByteArray settingsContent(const nlohmann::ordered_json& object)
{
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

LocalAppStore::LocalAppStore(channel::Messenger& messenger, QString fallbackDirectory, Clock& clock)
    : platform_(messenger, channel::platformChannelName), clock_(&clock),
      fallbackDirectory_(std::move(fallbackDirectory))
{
    io_.setMaxThreadCount(1);
    io_.setExpiryTimeout(-1);
}

LocalAppStore::~LocalAppStore()
{
    io_.waitForDone();
}

QCoro::Task<> LocalAppStore::initialize()
{
    QString folder;
    try {
        const channel::Value answer = co_await platform_.invoke(GetAppDataDirectory::method);
        if (const auto* path = answer.as<std::string>())
            folder = QString::fromStdString(*path);
    } catch (const channel::PlatformException&) {
        // An error answer counts as no answer.
    } catch (const channel::NotImplementedException&) {
        // Neither does a host without the request stop the start.
    }
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = fallbackDirectory_;
    QDir().mkpath(folder);
    directoryPath_ = folder;
}

QString LocalAppStore::settingsFile() const
{
    return directoryPath_.value_or(QString()) + QLatin1String("/settings.json");
}

QCoro::Task<std::optional<nlohmann::json>> LocalAppStore::readSettings()
{
    const QString path = settingsFile();
    co_return co_await QtConcurrent::run(&io_, readJsonObject, path);
}

QCoro::Task<> LocalAppStore::writeSettings(nlohmann::ordered_json object)
{
    co_await writeJson(settingsFile(), std::move(object), QString::fromLatin1("the settings"));
}

// What is written is named in the failure: "Could not save <what> to <path>: <reason>".
QCoro::Task<> LocalAppStore::writeJson(QString path, nlohmann::ordered_json object, QString what)
{
    const QByteArray content = settingsContent(object);
    const QString failure = co_await QtConcurrent::run(&io_, writeFileAtomically, path, content);
    if (!failure.isEmpty())
        throw Exception(QString::fromLatin1("Could not save %1 to %2: %3").arg(what, path, failure));
}

QString LocalAppStore::usageFile() const
{
    return directoryPath_.value_or(QString()) + QLatin1String("/usage.json");
}

QCoro::Task<std::optional<QByteArray>> LocalAppStore::readUsage()
{
    const QString path = usageFile();
    co_return co_await QtConcurrent::run(&io_, readWholeFile, path);
}

QCoro::Task<> LocalAppStore::writeUsage(nlohmann::ordered_json object)
{
    co_await writeJson(usageFile(), std::move(object), QString::fromLatin1("the usage counts"));
}

QCoro::Task<bool> LocalAppStore::setUsageAside()
{
    const QString path = usageFile();
    const QString aside = directoryPath_.value_or(QString()) + QLatin1String("/usage-unreadable.json");
    co_return co_await QtConcurrent::run(&io_, moveReplacing, path, aside);
}

QCoro::Task<QString> LocalAppStore::readSecret(QString name)
{
    channel::Value arguments = secretArguments(name);
    std::optional<channel::Value> answer;
    try {
        QCoro::Task<channel::Value> request = platform_.invoke(ReadSecret::method, std::move(arguments));
        answer = co_await withinTimeLimit(std::move(request), clock_, secretAnswerLimit);
    } catch (const channel::PlatformException&) {
        co_return QString();
    }
    if (!answer)
        throw SecretStoreTimeout(keyringSilence() + QLatin1Char('.'));
    const auto* text = answer->as<std::string>();
    co_return text ? QString::fromStdString(*text) : QString();
}

QCoro::Task<> LocalAppStore::writeSecret(QString name, QString value)
{
    channel::Value arguments = secretArguments(name, value);
    QCoro::Task<channel::Value> request = platform_.invoke(WriteSecret::method, std::move(arguments));
    const std::optional<channel::Value> answer =
        co_await withinTimeLimit(std::move(request), clock_, secretAnswerLimit);
    if (!answer)
        throw SecretStoreTimeout(keyringSilence() + QStringLiteral("; the API key may not have been saved."));
}

} // namespace quorlin
