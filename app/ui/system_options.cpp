#include "app/ui/system_options.h"

#include <exception>

#include "app/ui/settings_page_state.h"

namespace quorlin::ui {

SystemOptions::SystemOptions(SettingsPageState& page) : QObject(&page), page_(page)
{
    connect(&page_, &SettingsPageState::preferencesChanged, this, &SystemOptions::preferencesChanged);
}

bool SystemOptions::launchAtStartup() const
{
    return page_.preferences().launchAtStartup;
}

bool SystemOptions::closeToTray() const
{
    return page_.preferences().closeToTray;
}

void SystemOptions::setLaunchAtStartup(bool enabled)
{
    if (AppController* app = page_.controller())
        apply(QPointer<SettingsPageState>(&page_), app, true, enabled);
}

void SystemOptions::setCloseToTray(bool enabled)
{
    if (AppController* app = page_.controller())
        apply(QPointer<SettingsPageState>(&page_), app, false, enabled);
}

QCoro::Task<> SystemOptions::apply(QPointer<SettingsPageState> page, AppController* app, bool startup, bool enabled)
{
    try {
        if (startup)
            co_await app->setLaunchAtStartup(enabled);
        else
            co_await app->setCloseToTray(enabled);
    } catch (const std::exception&) {
    }
    if (page)
        page->refreshPreferences();
}

} // namespace quorlin::ui
