#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QThreadPool>
#include <nlohmann/json.hpp>

#include "app/core/clock.h"
#include "app/core/exception.h"
#include "channel/qt/method_channel.h"

namespace quorlin {

// The host did not answer a secret request in time: the system's keyring may be
// waiting for the user to unlock it, or its service may hang.
class SecretStoreTimeout : public Exception {
public:
    using Exception::Exception;
};

// The object a settings file holds, or none when it is not JSON or not an object.
std::optional<nlohmann::json> settingsObject(const QByteArray& content);

// The settings file's content for `object`: compact UTF-8 JSON.
QByteArray settingsContent(const nlohmann::ordered_json& object);

// The application's local storage: the data folder, settings.json in it, and named
// secrets kept by the host.
//
// File work runs on one I/O thread of its own, one job after another in the order
// asked, so the UI stays smooth and the file always ends with the last state written.
// Each write replaces the file atomically: a reader (or a crash) sees the old or the
// new file, never a part of one.
class LocalAppStore {
public:
    // How long the host may take over a secret before the request counts as unanswered.
    static constexpr std::chrono::seconds secretAnswerLimit{5};
    // A file another program holds open cannot be replaced on Windows; each write tries
    // that many times, this far apart, before it fails.
    static constexpr int replaceAttempts = 10;
    static constexpr std::chrono::milliseconds replacePause{100};

    // `clock` times the secret requests and must outlive the store.
    LocalAppStore(channel::Messenger& messenger, QString fallbackDirectory, Clock& clock);
    ~LocalAppStore();

    // Asks the host for the data folder (the fallback folder when the host has none or
    // it cannot be created) and creates it.
    QCoro::Task<> initialize();

    const std::optional<QString>& directoryPath() const { return directoryPath_; }
    QString settingsFile() const;

    // The object stored in settings.json, or none when the file is missing,
    // unreadable, not JSON or not an object. Never fails.
    QCoro::Task<std::optional<nlohmann::json>> readSettings();

    // Replaces settings.json with the object as compact UTF-8 JSON; throws
    // quorlin::Exception when the file cannot be written.
    QCoro::Task<> writeSettings(nlohmann::ordered_json object);

    // usage.json beside settings.json: the daily usage counts.
    QString usageFile() const;
    // Its content; none when there is no such file or it cannot be read. Never fails.
    QCoro::Task<std::optional<QByteArray>> readUsage();
    // Replaces it with the object as compact UTF-8 JSON; throws quorlin::Exception when
    // the file cannot be written.
    QCoro::Task<> writeUsage(nlohmann::ordered_json object);
    // Moves it to usage-unreadable.json (replacing an older one), so that a file the
    // program cannot read is kept, not overwritten. False when it could not be moved.
    QCoro::Task<bool> setUsageAside();

    // The host's secret; "" when it has none or answers with an error. Other
    // failures (the host not knowing the request, SecretStoreTimeout when it has not
    // answered within secretAnswerLimit) reach the caller.
    QCoro::Task<QString> readSecret(QString name);

    // Every failure, an error answer of the host included, reaches the caller; no
    // answer within secretAnswerLimit is a SecretStoreTimeout.
    QCoro::Task<> writeSecret(QString name, QString value);

private:
    QCoro::Task<> writeJson(QString path, nlohmann::ordered_json object, QString what);
    channel::MethodChannel platform_;
    Clock* clock_;
    QString fallbackDirectory_;
    std::optional<QString> directoryPath_;
    QThreadPool io_;
};

} // namespace quorlin
