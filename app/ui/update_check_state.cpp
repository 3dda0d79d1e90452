#include "app/ui/update_check_state.h"

#include <exception>

#include "app/core/exception.h"
#include "app/i18n/interface_texts.h"
#include "app/ui/settings_page_state.h"
#include "channel/contract.h"
#include "channel/qt/platform_exception.h"

namespace quorlin::ui {

UpdateCheckState::UpdateCheckState(SettingsPageState& page) : QObject(&page), page_(page) {}

QString UpdateCheckState::changelog() const
{
    return result_ ? plainChangelog(result_->changelog) : QString();
}

void UpdateCheckState::checkForUpdates()
{
    checkingUpdate_ = true;
    result_.reset();
    emit checkingUpdateChanged();
    emit updateResultChanged();
    runCheck(QPointer<UpdateCheckState>(this), connection_);
}

QCoro::Task<> UpdateCheckState::runCheck(QPointer<UpdateCheckState> state, UpdateConnection connection)
{
    const UpdateChecker checker(std::move(connection));
    UpdateCheckResult result = co_await checker.checkForUpdate();
    if (state)
        state->finishCheck(std::move(result));
}

void UpdateCheckState::finishCheck(UpdateCheckResult result)
{
    checkingUpdate_ = false;
    result_ = std::move(result);
    emit checkingUpdateChanged();
    emit updateResultChanged();
}

void UpdateCheckState::openUpdate()
{
    const QString link = downloadLink();
    ShellState* shell = page_.shell();
    if (link.isEmpty() || !shell)
        return;
    openOnHost(QPointer<UpdateCheckState>(this), shell->platform(), link);
}

QCoro::Task<> UpdateCheckState::openOnHost(QPointer<UpdateCheckState> state, channel::MethodChannel platform,
                                           QString url)
{
    channel::ValueMap arguments;
    arguments.emplace(channel::platform::OpenUrl::urlKey, channel::Value(url.toStdString()));
    try {
        co_await platform.invoke(channel::platform::OpenUrl::method, channel::Value(std::move(arguments)));
    } catch (const channel::PlatformException& failure) {
        // The host's own words, without the envelope they travelled in.
        if (state)
            state->reportOpenFailure(QString::fromStdString(failure.message()));
    } catch (const std::exception& failure) {
        if (state)
            state->reportOpenFailure(describeFailure(failure));
    }
}

void UpdateCheckState::reportOpenFailure(const QString& failure)
{
    if (!result_)
        return;
    result_->message = texts::updateLinkNotOpened(failure);
    emit updateResultChanged();
}

} // namespace quorlin::ui
