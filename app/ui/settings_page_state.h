#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/ui/settings_choices.h"
#include "app/ui/settings_editors.h"
#include "app/ui/shell_state.h"
#include "app/ui/system_options.h"
#include "app/ui/update_check_state.h"

namespace quorlin::ui {

// The settings page's state, one part per concern: the choices stored at once, the texts
// stored by save, the two system options the host must accept, and the update check.
// Created when the page is shown and destroyed when it is left, which drops unsaved text
// and late results. Main thread only.
class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quorlin::ui::ShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(quorlin::ui::SettingsChoices* choices READ choices CONSTANT)
    Q_PROPERTY(quorlin::ui::SettingsEditors* editors READ editors CONSTANT)
    Q_PROPERTY(quorlin::ui::SystemOptions* systemOptions READ systemOptions CONSTANT)
    Q_PROPERTY(quorlin::ui::UpdateCheckState* updateCheck READ updateCheck CONSTANT)

public:
    explicit SettingsPageState(QObject* parent = nullptr);
    ~SettingsPageState() override;

    ShellState* shell() const { return shell_; }
    void setShell(ShellState* shell);

    SettingsChoices* choices() { return &choices_; }
    SettingsEditors* editors() { return &editors_; }
    SystemOptions* systemOptions() { return &systemOptions_; }
    UpdateCheckState* updateCheck() { return &updateCheck_; }

    // The shell's controller; none before the shell is set.
    AppController* controller() const;
    // The controller's record, or the defaults while there is none.
    const AppPreferences& preferences() const;
    // Has the page's controls drawn from the record again (after a refused change).
    void refreshPreferences() { emit preferencesChanged(); }

signals:
    void shellChanged();
    // The record changed, or must be drawn again; the parts showing it follow.
    void preferencesChanged();

private:
    QPointer<ShellState> shell_;
    QMetaObject::Connection preferencesConnection_;
    SettingsChoices choices_;
    SettingsEditors editors_;
    SystemOptions systemOptions_;
    UpdateCheckState updateCheck_;
};

} // namespace quorlin::ui
