#include "app/ui/settings_page_state.h"

#include <exception>

#include <QCoreApplication>
#include <QVariantMap>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/interface_translation.h"
#include "app/i18n/persian_texts.h"

namespace quorlin::ui {

namespace {

const AppPreferences& defaultPreferences()
{
    static const AppPreferences defaults;
    return defaults;
}

QVariantMap item(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

// The three keys, then the endpoint and the model. A failure to store a secret ends the
// save there: nothing else is applied and no confirmation shows.
QCoro::Task<> saveAll(QPointer<SettingsPageState> page, AppController* app, QString googleCloud,
                      QString googleAiStudio, QString custom, QString endpoint, QString model)
{
    try {
        co_await app->saveApiKeys(googleCloud, googleAiStudio, custom);
        AppPreferences& preferences = app->preferences();
        preferences.customEndpoint = endpoint.trimmed();
        preferences.customModel = model.trimmed();
        co_await app->updatePreferences(preferences);
    } catch (const std::exception&) {
        co_return;
    }
    if (page)
        page->finishSave();
}

// A refusal leaves the preference as it was; the page's switch is drawn from it again.
QCoro::Task<> applySystemOption(QPointer<SettingsPageState> page, AppController* app, bool startup, bool enabled)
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

QCoro::Task<> runUpdateCheck(QPointer<SettingsPageState> page, UpdateConnection connection)
{
    const UpdateChecker checker(std::move(connection));
    UpdateCheckResult result = co_await checker.checkForUpdate();
    if (page)
        page->finishUpdateCheck(std::move(result));
}

QCoro::Task<> openOnHost(QPointer<SettingsPageState> page, channel::MethodChannel platform, QString url)
{
    channel::ValueMap arguments;
    arguments.emplace("url", channel::Value(url.toStdString()));
    try {
        co_await platform.invoke("openUrl", channel::Value(std::move(arguments)));
    } catch (const std::exception& failure) {
        if (page)
            page->reportOpenFailure(describeFailure(failure));
    }
}

} // namespace

SettingsPageState::SettingsPageState(QObject* parent) : QObject(parent) {}

SettingsPageState::~SettingsPageState()
{
    if (AppController* app = controller())
        app->removeListener(listener_);
}

void SettingsPageState::setShell(HomeShellState* shell)
{
    if (shell_ == shell)
        return;
    if (AppController* app = controller())
        app->removeListener(listener_);
    shell_ = shell;
    if (shell_)
        listener_ = shell_->app().addListener([this] { emit preferencesChanged(); });
    emit shellChanged();
    emit preferencesChanged();
}

AppController* SettingsPageState::controller() const
{
    return shell_ ? &shell_->app() : nullptr;
}

const AppPreferences& SettingsPageState::preferences() const
{
    AppController* app = controller();
    return app ? app->preferences() : defaultPreferences();
}

QString SettingsPageState::changelog() const
{
    return updateResult_ ? UpdateChecker::plainChangelog(updateResult_->changelog) : QString();
}

QString& SettingsPageState::editor(const QString& name)
{
    const auto it = editors_.find(name);
    if (it != editors_.end())
        return it->second;
    QString initial;
    if (AppController* app = controller()) {
        if (name == QLatin1String("googleCloud"))
            initial = app->googleCloudApiKey();
        else if (name == QLatin1String("googleAiStudio"))
            initial = app->googleAiStudioApiKey();
        else if (name == QLatin1String("custom"))
            initial = app->customApiKey();
        else if (name == QLatin1String("endpoint"))
            initial = app->preferences().customEndpoint;
        else if (name == QLatin1String("model"))
            initial = app->preferences().customModel;
    }
    return editors_.emplace(name, initial).first->second;
}

QString SettingsPageState::editorText(const QString& name)
{
    return editor(name);
}

void SettingsPageState::setEditorText(const QString& name, const QString& text)
{
    editor(name) = text;
}

void SettingsPageState::choose(const QString& field, const QVariant& value)
{
    AppController* app = controller();
    if (!app)
        return;
    AppPreferences& preferences = app->preferences();
    const QString text = value.toString();
    if (field == QLatin1String("provider"))
        preferences.provider = text;
    else if (field == QLatin1String("googleMode"))
        preferences.googleMode = text;
    else if (field == QLatin1String("sourceLanguage"))
        preferences.sourceLanguage = text;
    else if (field == QLatin1String("targetLanguage"))
        preferences.targetLanguage = text;
    else if (field == QLatin1String("interfaceLanguage"))
        preferences.interfaceLanguage = text;
    else if (field == QLatin1String("dubbingEnabled"))
        preferences.dubbingEnabled = value.toBool();
    else if (field == QLatin1String("subtitlesEnabled"))
        preferences.subtitlesEnabled = value.toBool();
    else if (field == QLatin1String("automaticGender"))
        preferences.automaticGender = value.toBool();
    else
        return;
    app->updatePreferences(preferences);
}

void SettingsPageState::setLaunchAtStartup(bool enabled)
{
    if (AppController* app = controller())
        applySystemOption(QPointer<SettingsPageState>(this), app, true, enabled);
}

void SettingsPageState::setCloseToTray(bool enabled)
{
    if (AppController* app = controller())
        applySystemOption(QPointer<SettingsPageState>(this), app, false, enabled);
}

void SettingsPageState::toggleGoogleKeys()
{
    showGoogleKeys_ = !showGoogleKeys_;
    emit showGoogleKeysChanged();
}

void SettingsPageState::toggleCustomKey()
{
    showCustomKey_ = !showCustomKey_;
    emit showCustomKeyChanged();
}

QVariantList SettingsPageState::languageItems(const QString& current) const
{
    QVariantList items;
    bool known = false;
    for (const auto& [code, label] : languageChoices()) {
        items.append(item(code, label));
        known |= code == current;
    }
    if (!known)
        items.append(item(current, current));
    return items;
}

QVariantList SettingsPageState::interfaceLanguageItems(const QString& current) const
{
    QVariantList items;
    bool known = false;
    for (const InterfaceLanguage& language : interfaceLanguages()) {
        items.append(item(QString::fromLatin1(language.code), QCoreApplication::translate("Quorlin", language.name)));
        known |= current == QLatin1String(language.code);
    }
    if (!known)
        items.append(item(current, current));
    return items;
}

void SettingsPageState::save()
{
    AppController* app = controller();
    if (!app)
        return;
    saveAll(QPointer<SettingsPageState>(this), app, editor(QStringLiteral("googleCloud")),
            editor(QStringLiteral("googleAiStudio")), editor(QStringLiteral("custom")),
            editor(QStringLiteral("endpoint")), editor(QStringLiteral("model")));
}

void SettingsPageState::finishSave()
{
    setSaved(true);
    // Each save clears the confirmation two seconds after its own completion.
    std::erase_if(savedTimers_, [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
    auto timer = clock_->createTimer(true, [this] { setSaved(false); });
    timer->start(std::chrono::seconds(2));
    savedTimers_.push_back(std::move(timer));
}

void SettingsPageState::setSaved(bool saved)
{
    if (saved_ == saved)
        return;
    saved_ = saved;
    emit savedChanged();
}

void SettingsPageState::checkForUpdates()
{
    checkingUpdate_ = true;
    updateResult_.reset();
    emit checkingUpdateChanged();
    emit updateResultChanged();
    runUpdateCheck(QPointer<SettingsPageState>(this), updateConnection_);
}

void SettingsPageState::finishUpdateCheck(UpdateCheckResult result)
{
    checkingUpdate_ = false;
    updateResult_ = std::move(result);
    emit checkingUpdateChanged();
    emit updateResultChanged();
}

void SettingsPageState::openUpdate()
{
    const QString link = downloadLink();
    if (link.isEmpty() || !shell_)
        return;
    openOnHost(QPointer<SettingsPageState>(this), shell_->platform(), link);
}

void SettingsPageState::reportOpenFailure(const QString& failure)
{
    if (!updateResult_)
        return;
    updateResult_->message = persian::updateLinkNotOpened(failure);
    emit updateResultChanged();
}

} // namespace quorlin::ui
