#include "app/ui/live_controls.h"

#include <exception>

#include "app/core/language_catalogue.h"
#include "app/ui/live_session_state.h"

namespace quorlin::ui {

LiveControls::LiveControls(AppController& app, LiveSessionState& session)
    : QObject(&session), app_(app), session_(session)
{
    connect(&app_, &AppController::preferencesChanged, this, &LiveControls::preferencesChanged);
}

QString LiveControls::sourceLanguageLabel() const
{
    return languageLabel(app_.preferences().sourceLanguage);
}

QString LiveControls::targetLanguageLabel() const
{
    return languageLabel(app_.preferences().targetLanguage);
}

bool LiveControls::shown(const QPointer<LiveControls>& controls)
{
    return controls && !controls->session_.disposed();
}

void LiveControls::changeVolumes(std::optional<double> original, std::optional<double> dubbed)
{
    if (session_.disposed())
        return;
    storeVolumes(QPointer<LiveControls>(this), original, dubbed);
}

// By value: the state may be gone when the write ends. The controller outlives it.
QCoro::Task<> LiveControls::storeVolumes(QPointer<LiveControls> controls, std::optional<double> original,
                                         std::optional<double> dubbed)
{
    AppController* app = &controls->app_;
    AppPreferences record = app->preferences();
    if (original)
        record.originalVolume = *original;
    if (dubbed)
        record.dubbedVolume = *dubbed;
    bool stored = true;
    try {
        // The record is in place at once; the sliders follow before the file is written.
        QCoro::Task<> update = app->updatePreferences(record);
        emit controls->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; nothing is sent to the host then.
        stored = false;
    }
    if (!stored || !shown(controls) || !controls->session_.engine())
        co_return;
    // The values as they are now: after quick moves the last one reaches the host last.
    const std::shared_ptr<LiveDubbingEngine> engine = controls->session_.engine();
    co_await engine->setVolumes(app->preferences().originalVolume, app->preferences().dubbedVolume);
}

void LiveControls::setDubbingEnabled(bool enabled)
{
    storeSwitch(&AppPreferences::dubbingEnabled, enabled);
}

void LiveControls::setSubtitlesEnabled(bool enabled)
{
    storeSwitch(&AppPreferences::subtitlesEnabled, enabled);
}

void LiveControls::storeSwitch(bool AppPreferences::*field, bool enabled)
{
    if (session_.disposed() || app_.preferences().*field == enabled)
        return;
    AppPreferences record = app_.preferences();
    record.*field = enabled;
    storeRecord(QPointer<LiveControls>(this), std::move(record));
}

QCoro::Task<> LiveControls::storeRecord(QPointer<LiveControls> controls, AppPreferences record)
{
    try {
        QCoro::Task<> update = controls->app_.updatePreferences(std::move(record));
        emit controls->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; the record in memory keeps the new value.
    }
}

} // namespace quorlin::ui
