#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"

namespace quorlin::ui {

class SettingsPageState;

// The two system options of the settings page, starting with the system and staying in
// the tray when closed: each changes only once the host has accepted it. Part of the
// page's state. Main thread only.
class SystemOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the settings page's state")

    Q_PROPERTY(bool launchAtStartup READ launchAtStartup NOTIFY preferencesChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY preferencesChanged)

public:
    explicit SystemOptions(SettingsPageState& page);

    bool launchAtStartup() const;
    bool closeToTray() const;

    Q_INVOKABLE void setLaunchAtStartup(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);

signals:
    void preferencesChanged();

private:
    // A refusal leaves the preference as it was; the page's switch is drawn from it again.
    static QCoro::Task<> apply(QPointer<SettingsPageState> page, AppController* app, bool startup, bool enabled);

    SettingsPageState& page_;
};

} // namespace quorlin::ui
