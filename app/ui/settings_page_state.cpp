#include "app/ui/settings_page_state.h"

#include <cmath>
#include <exception>

#include <QCoreApplication>
#include <QVariantMap>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/core/price_table.h"
#include "app/i18n/interface_texts.h"
#include "app/i18n/interface_translation.h"
#include "channel/contract.h"
#include "channel/qt/platform_exception.h"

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

// A price or limit as typed: a non-negative number (either decimal mark), or none.
std::optional<double> amount(const QString& text)
{
    bool ok = false;
    const double value = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(value >= 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The three keys, then the endpoint, the model, the glossary and the cost settings. A
// failure to store a secret ends the save there: nothing else is applied and no
// confirmation shows. A limit or price that is not a number leaves the stored one as it was.
QCoro::Task<> saveAll(QPointer<SettingsPageState> page, AppController* app, QString googleCloud, QString googleAiStudio,
                      QString custom, QString endpoint, QString model, QString glossary, QString dailyLimit,
                      std::map<std::string, QString> prices)
{
    try {
        co_await app->saveApiKeys(googleCloud, googleAiStudio, custom);
        AppPreferences record = app->preferences();
        record.customEndpoint = endpoint.trimmed();
        record.customModel = model.trimmed();
        record.glossary = glossary;
        if (dailyLimit.trimmed().isEmpty())
            record.dailyLimit = 0;
        else if (const std::optional<double> limit = amount(dailyLimit))
            record.dailyLimit = *limit;
        for (const auto& [key, text] : prices) {
            if (text.trimmed().isEmpty())
                record.priceOverrides.erase(key);
            else if (const std::optional<double> price = amount(text))
                record.priceOverrides[key] = *price;
        }
        co_await app->updatePreferences(std::move(record));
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
    arguments.emplace(channel::platform::OpenUrl::urlKey, channel::Value(url.toStdString()));
    try {
        co_await platform.invoke(channel::platform::OpenUrl::method, channel::Value(std::move(arguments)));
    } catch (const channel::PlatformException& failure) {
        // The host's own words, without the envelope they travelled in.
        if (page)
            page->reportOpenFailure(QString::fromStdString(failure.message()));
    } catch (const std::exception& failure) {
        if (page)
            page->reportOpenFailure(describeFailure(failure));
    }
}

} // namespace

SettingsPageState::SettingsPageState(QObject* parent) : QObject(parent) {}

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
    AppController* app = controller();
    return app ? app->preferences() : defaultPreferences();
}

QString SettingsPageState::changelog() const
{
    return updateResult_ ? UpdateChecker::plainChangelog(updateResult_->changelog) : QString();
}

QString& SettingsPageState::editor(Editor which)
{
    std::optional<QString>& text = editors_[static_cast<std::size_t>(which)];
    if (text)
        return *text;
    text.emplace();
    if (AppController* app = controller()) {
        switch (which) {
        case Editor::GoogleCloudKey:
            *text = app->googleCloudApiKey();
            break;
        case Editor::GoogleAiStudioKey:
            *text = app->googleAiStudioApiKey();
            break;
        case Editor::CustomKey:
            *text = app->customApiKey();
            break;
        case Editor::Endpoint:
            *text = app->preferences().customEndpoint;
            break;
        case Editor::Model:
            *text = app->preferences().customModel;
            break;
        case Editor::Glossary:
            *text = app->preferences().glossary;
            break;
        case Editor::DailyLimit: {
            const double limit = app->preferences().dailyLimit;
            *text = limit > 0 ? QString::number(limit) : QString();
            break;
        }
        }
    }
    return *text;
}

void SettingsPageState::setEditor(Editor which, const QString& text)
{
    QString& current = editor(which);
    if (current == text)
        return;
    current = text;
    emit editorTextChanged();
}

template <typename Edit>
void SettingsPageState::editPreferences(Edit edit)
{
    AppController* app = controller();
    if (!app)
        return;
    AppPreferences record = app->preferences();
    edit(record);
    app->updatePreferences(std::move(record));
}

template <typename Value>
void SettingsPageState::change(Value AppPreferences::*field, Value value)
{
    editPreferences([&](AppPreferences& record) { record.*field = std::move(value); });
}

void SettingsPageState::setProvider(const QString& provider)
{
    editPreferences([&](AppPreferences& record) { record.setProviderWord(provider); });
}

void SettingsPageState::setGoogleMode(const QString& mode)
{
    editPreferences([&](AppPreferences& record) { record.setGoogleModeWord(mode); });
}

void SettingsPageState::setSourceLanguage(const QString& code)
{
    change(&AppPreferences::sourceLanguage, code);
}

void SettingsPageState::setTargetLanguage(const QString& code)
{
    change(&AppPreferences::targetLanguage, code);
}

void SettingsPageState::setInterfaceLanguage(const QString& code)
{
    change(&AppPreferences::interfaceLanguage, code);
}

void SettingsPageState::setDubbingEnabled(bool enabled)
{
    change(&AppPreferences::dubbingEnabled, enabled);
}

void SettingsPageState::setSubtitlesEnabled(bool enabled)
{
    change(&AppPreferences::subtitlesEnabled, enabled);
}

void SettingsPageState::setAutomaticGender(bool enabled)
{
    change(&AppPreferences::automaticGender, enabled);
}

void SettingsPageState::setTranslationContext(bool enabled)
{
    change(&AppPreferences::translationContext, enabled);
}

void SettingsPageState::setVoicePerSpeaker(bool enabled)
{
    change(&AppPreferences::voicePerSpeaker, enabled);
}

void SettingsPageState::setCatchUp(bool enabled)
{
    change(&AppPreferences::catchUp, enabled);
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

namespace {

// What each price of the table is for, in the interface language.
QString priceLabel(const std::string& key)
{
    static const std::map<std::string, const char*> labels{
        {"recognitionPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Speech recognition, per minute")},
        {"geminiInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Gemini translation in, per million tokens")},
        {"geminiOutputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Gemini translation out, per million tokens")},
        {"customInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Your endpoint in, per million tokens")},
        {"customOutputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Your endpoint out, per million tokens")},
        {"synthesisInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Text to be spoken, per million tokens")},
        {"synthesisPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Synthesised speech, per minute")},
        {"liveInputPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Live API audio sent, per minute")},
        {"liveOutputPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Live API audio received, per minute")},
    };
    const auto found = labels.find(key);
    if (found == labels.end())
        return QString::fromStdString(key);
    return QCoreApplication::translate("Quorlin", found->second);
}

} // namespace

QVariantList SettingsPageState::priceItems()
{
    const AppPreferences& record = preferences();
    if (!priceTexts_) {
        priceTexts_.emplace();
        for (const auto& [key, price] : record.priceOverrides)
            (*priceTexts_)[key] = QString::number(price);
    }
    const QDate today = QDate::currentDate();
    QVariantList items;
    for (const std::string& key : priceKeys()) {
        const auto text = priceTexts_->find(key);
        items.append(QVariantMap{
            {QStringLiteral("key"), QString::fromStdString(key)},
            {QStringLiteral("label"), priceLabel(key)},
            {QStringLiteral("price"), QString::number(tablePrice(key, today), 'g', 6)},
            {QStringLiteral("text"), text != priceTexts_->end() ? text->second : QString()},
        });
    }
    return items;
}

void SettingsPageState::setPriceText(const QString& key, const QString& text)
{
    priceItems(); // the editors exist from here on
    (*priceTexts_)[key.toStdString()] = text;
}

void SettingsPageState::save()
{
    AppController* app = controller();
    if (!app)
        return;
    saveAll(QPointer<SettingsPageState>(this), app, editor(Editor::GoogleCloudKey), editor(Editor::GoogleAiStudioKey),
            editor(Editor::CustomKey), editor(Editor::Endpoint), editor(Editor::Model), editor(Editor::Glossary),
            editor(Editor::DailyLimit), priceTexts_.value_or(std::map<std::string, QString>()));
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
    updateResult_->message = texts::updateLinkNotOpened(failure);
    emit updateResultChanged();
}

} // namespace quorlin::ui
