#include "app/ui/settings_page_state.h"

namespace quorlin::ui {

SettingsPageState::SettingsPageState(QObject* parent)
    : QObject(parent), choices_(*this), editors_(*this), systemOptions_(*this), updateCheck_(*this)
{
}

SettingsPageState::~SettingsPageState() = default;

void SettingsPageState::setShell(ShellState* shell)
{
    if (shell_ == shell)
        return;
    disconnect(preferencesConnection_);
    shell_ = shell;
    if (shell_)
        preferencesConnection_ =
            connect(&shell_->app(), &AppController::preferencesChanged, this, &SettingsPageState::preferencesChanged);
    emit shellChanged();
    emit preferencesChanged();
}

AppController* SettingsPageState::controller() const
{
    return shell_ ? &shell_->app() : nullptr;
}

const AppPreferences& SettingsPageState::preferences() const
{
    static const AppPreferences defaults;
    AppController* app = controller();
    return app ? app->preferences() : defaults;
}

} // namespace quorlin::ui
