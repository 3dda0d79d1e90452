#include "app/core/app_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStringList>

#include "app/core/exception.h"
#include "channel/contract.h"

namespace quorlin {

using namespace channel::platform;

namespace {

// Built outside the coroutines: g++ 12 rejects braced maps with string literals in them.
channel::Value flagArgument(const char* key, bool enabled)
{
    return channel::ValueMap{{key, enabled}};
}

} // namespace

AppController::Options AppController::defaultOptions()
{
    return {QDir::tempPath(), [] { return QLocale::system().name(); }};
}

AppController::AppController(channel::Messenger& messenger, Options options)
    : clock_(options.clock ? options.clock : &systemClock_), platform_(messenger, channel::platformChannelName),
      store_(messenger, std::move(options.fallbackDirectory), *clock_),
      systemLocaleName_(std::move(options.systemLocaleName)), announcedLanguage_(preferences_.interfaceLanguage),
      usage_(*clock_), usageWriteTimer_(clock_->createTimer(true, [this] { flushUsage(); }))
{
    translation_.use(preferences_.interfaceLanguage);
}

AppController::~AppController() = default;

QCoro::Task<> AppController::initialize()
{
    co_await store_.initialize();

    const std::optional<nlohmann::json> stored = co_await store_.readSettings();
    if (stored) {
        preferences_ = AppPreferences::fromJson(*stored);
    } else {
        const QString locale = systemLocaleName_ ? systemLocaleName_().toLower() : QString();
        preferences_.interfaceLanguage = QString::fromLatin1(locale.startsWith(QLatin1String("fa")) ? "fa" : "en");
    }
    translation_.use(preferences_.interfaceLanguage);
    usage_.setPriceOverrides(preferences_.priceOverrides);

    try {
        co_await platform_.invoke(SetCloseToTray::method,
                                  flagArgument(SetCloseToTray::enabledKey, preferences_.closeToTray));
    } catch (const std::exception&) {
        // The window keeps its own default; nothing to tell the user.
    }

    const bool keysRead = co_await readKeysAtStartup();

    QStringList problems;
    co_await readUsageAtStartup(problems);
    try {
        co_await persist();
    } catch (const std::exception& failure) {
        // The run goes on with the settings in memory; the shell shows why they may be lost.
        problems << describeFailure(failure);
    }
    if (!keysRead)
        problems << QCoreApplication::translate("Quorlin", "The system keyring did not answer, so the API keys were "
                                                           "not loaded. Unlock it and start Quorlin again.");
    startupProblem_ = problems.join(QLatin1Char('\n'));

    announceChange();
}

QCoro::Task<> AppController::readUsageAtStartup(QStringList& problems)
{
    const std::optional<QByteArray> content = co_await store_.readUsage();
    if (!content)
        co_return;
    std::optional<std::map<QDate, UsageCounts>> days;
    if (const std::optional<nlohmann::json> object = settingsObject(*content))
        days = UsageLedger::readDays(*object);
    if (days) {
        usage_.setDays(std::move(*days));
        co_return;
    }
    const bool kept = co_await store_.setUsageAside();
    problems << (kept ? QCoreApplication::translate("Quorlin", "The usage file could not be read. It was kept as "
                                                               "usage-unreadable.json and counting starts afresh.")
                      : QCoreApplication::translate("Quorlin", "The usage file could not be read, and counting "
                                                               "starts afresh."));
}

void AppController::startUsageSession()
{
    usage_.startSession();
    emit usageChanged();
}

void AppController::recordUsage(const UsageCounts& delta)
{
    usage_.add(delta);
    if (!usageWriteTimer_->isActive())
        usageWriteTimer_->start(std::chrono::seconds(5));
    emit usageChanged();
}

QCoro::Task<> AppController::flushUsage()
{
    usageWriteTimer_->stop();
    try {
        co_await store_.writeUsage(usage_.toJson());
    } catch (const std::exception&) {
        // Kept in memory and tried again with the next change.
    }
}

std::optional<QString> AppController::dailyLimitReached() const
{
    const double limit = preferences_.dailyLimit;
    if (!(limit > 0))
        return std::nullopt;
    if (usage_.dayCost(usage_.today()) < limit)
        return std::nullopt;
    return QCoreApplication::translate("Quorlin", "Today's estimated cost has reached your daily limit of $%1. "
                                                  "Dubbing can start again tomorrow, or after you raise the limit "
                                                  "in Settings.")
        .arg(QString::number(limit, 'f', 2));
}

QCoro::Task<bool> AppController::readKeysAtStartup()
{
    try {
        googleCloudApiKey_ = co_await readKeyAtStartup(QString::fromLatin1("google_cloud_api_key"));
        if (googleCloudApiKey_.isEmpty())
            googleCloudApiKey_ = co_await readKeyAtStartup(QString::fromLatin1("google_api_key"));
        googleAiStudioApiKey_ = co_await readKeyAtStartup(QString::fromLatin1("google_ai_studio_api_key"));
        customApiKey_ = co_await readKeyAtStartup(QString::fromLatin1("custom_api_key"));
    } catch (const SecretStoreTimeout&) {
        // A silent keyring would keep every further read waiting as long: the keys
        // not read yet stay unset.
        co_return false;
    }
    co_return true;
}

QCoro::Task<QString> AppController::readKeyAtStartup(QString name)
{
    try {
        co_return co_await store_.readSecret(name);
    } catch (const SecretStoreTimeout&) {
        throw;
    } catch (const std::exception&) {
        // A host that cannot read secrets leaves the key unset.
    }
    co_return QString();
}

QString AppController::activeGoogleKey() const
{
    if (preferences_.provider == Provider::Custom)
        return googleCloudApiKey_;
    if (preferences_.googleMode == GoogleMode::AiStudio)
        return googleAiStudioApiKey_;
    return googleCloudApiKey_;
}

QCoro::Task<> AppController::updatePreferences(AppPreferences record)
{
    preferences_ = std::move(record);
    usage_.setPriceOverrides(preferences_.priceOverrides);
    // The write runs on the I/O thread and may end after the controller has gone.
    const std::weak_ptr<const bool> alive = alive_;
    co_await persist();
    if (!alive.expired())
        announceChange();
}

QCoro::Task<> AppController::saveApiKeys(QString googleCloud, QString googleAiStudio, QString custom)
{
    googleCloudApiKey_ = googleCloud.trimmed();
    googleAiStudioApiKey_ = googleAiStudio.trimmed();
    customApiKey_ = custom.trimmed();
    // Each answer from the host may come after the controller has gone.
    const std::weak_ptr<const bool> alive = alive_;
    co_await store_.writeSecret(QString::fromLatin1("google_cloud_api_key"), googleCloudApiKey_);
    if (alive.expired())
        co_return;
    co_await store_.writeSecret(QString::fromLatin1("google_ai_studio_api_key"), googleAiStudioApiKey_);
    if (alive.expired())
        co_return;
    co_await store_.writeSecret(QString::fromLatin1("custom_api_key"), customApiKey_);
    if (alive.expired())
        co_return;
    co_await updatePreferences(preferences_);
}

QCoro::Task<> AppController::setCloseToTray(bool enabled)
{
    const std::weak_ptr<const bool> alive = alive_;
    co_await platform_.invoke(SetCloseToTray::method, flagArgument(SetCloseToTray::enabledKey, enabled));
    if (alive.expired())
        co_return;
    preferences_.closeToTray = enabled;
    co_await updatePreferences(preferences_);
}

QCoro::Task<> AppController::setLaunchAtStartup(bool enabled)
{
    const std::weak_ptr<const bool> alive = alive_;
    co_await platform_.invoke(SetRunAtStartup::method, flagArgument(SetRunAtStartup::enabledKey, enabled));
    if (alive.expired())
        co_return;
    preferences_.launchAtStartup = enabled;
    co_await updatePreferences(preferences_);
}

QCoro::Task<> AppController::persist()
{
    co_await store_.writeSettings(preferences_.toJson());
}

void AppController::announceChange()
{
    translation_.use(preferences_.interfaceLanguage);
    const QString& language = preferences_.interfaceLanguage;
    if (language != announcedLanguage_) {
        const bool directionChanged = (language == QLatin1String("fa")) != (announcedLanguage_ == QLatin1String("fa"));
        announcedLanguage_ = language;
        emit interfaceLanguageChanged(directionChanged);
    }
    emit preferencesChanged();
}

} // namespace quorlin
