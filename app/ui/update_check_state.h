#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/update/update_checker.h"
#include "channel/qt/method_channel.h"

namespace quorlin::ui {

class SettingsPageState;

// The settings page's update check: the version running, the check on request, its
// answer and the download link opened through the host. Part of the page's state; a
// result that arrives after the page has gone is dropped. Main thread only.
class UpdateCheckState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the settings page's state")

    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged)
    Q_PROPERTY(bool hasUpdateResult READ hasUpdateResult NOTIFY updateResultChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateResultChanged)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY updateResultChanged)
    Q_PROPERTY(QString downloadLink READ downloadLink NOTIFY updateResultChanged)
    // The change notes with their markup tags replaced by blanks.
    Q_PROPERTY(QString changelog READ changelog NOTIFY updateResultChanged)

public:
    explicit UpdateCheckState(SettingsPageState& page);

    static QString appVersion() { return QString::fromLatin1(quorlin::appVersion); }
    bool checkingUpdate() const { return checkingUpdate_; }
    bool hasUpdateResult() const { return result_.has_value(); }
    bool updateAvailable() const { return result_ && result_->updateAvailable; }
    QString updateMessage() const { return result_ ? result_->message : QString(); }
    QString downloadLink() const { return result_ ? result_->downloadLink : QString(); }
    QString changelog() const;

    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openUpdate();

    // For tests: the update service asked.
    void setUpdateConnection(UpdateConnection connection) { connection_ = std::move(connection); }

signals:
    void checkingUpdateChanged();
    void updateResultChanged();

private:
    static QCoro::Task<> runCheck(QPointer<UpdateCheckState> state, UpdateConnection connection);
    static QCoro::Task<> openOnHost(QPointer<UpdateCheckState> state, channel::MethodChannel platform, QString url);
    void finishCheck(UpdateCheckResult result);
    void reportOpenFailure(const QString& failure);

    SettingsPageState& page_;
    bool checkingUpdate_ = false;
    std::optional<UpdateCheckResult> result_;
    UpdateConnection connection_;
};

} // namespace quorlin::ui
