#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include "app/core/app_preferences.h"
#include "app/core/clock.h"
#include "app/core/local_app_store.h"
#include "app/core/usage_ledger.h"
#include "app/i18n/interface_translation.h"
#include "channel/messenger.h"
#include "channel/qt/method_channel.h"

namespace quorlin {

// The one holder of the user's preferences and API keys for the whole run: loads them
// at start-up, writes them back after every change, tells the host about the two
// system options and announces each change. The program's texts are translated into
// the interface language of the preferences before the change is announced. Main
// thread only.
class AppController : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Used when the host has no data folder for us.
        QString fallbackDirectory;
        // The operating system's locale name, e.g. "fa_IR"; consulted on a first start.
        std::function<QString()> systemLocaleName;
        // Times the host's answers; nullptr: the system clock. Must outlive the controller.
        Clock* clock = nullptr;
    };
    static Options defaultOptions();

    explicit AppController(channel::Messenger& messenger, Options options = defaultOptions());
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Loads everything at start-up. Always completes: what goes wrong is kept in
    // startupProblem() and the defaults (or what could be read) stay in use.
    QCoro::Task<> initialize();

    // Empty unless start-up could not save the settings file or the keyring did not
    // answer; in the interface language then.
    const QString& startupProblem() const { return startupProblem_; }

    // The one preferences record. It changes only through the calls below.
    const AppPreferences& preferences() const { return preferences_; }
    const QString& googleCloudApiKey() const { return googleCloudApiKey_; }
    const QString& googleAiStudioApiKey() const { return googleAiStudioApiKey_; }
    const QString& customApiKey() const { return customApiKey_; }

    // The Google key the chosen speech path needs.
    QString activeGoogleKey() const;

    // Takes the record at once, then writes it and notifies the listeners.
    QCoro::Task<> updatePreferences(AppPreferences record);
    QCoro::Task<> saveApiKeys(QString googleCloud, QString googleAiStudio, QString custom);
    QCoro::Task<> setCloseToTray(bool enabled);
    QCoro::Task<> setLaunchAtStartup(bool enabled);

    LocalAppStore& store() { return store_; }

    // What the sessions asked of the services, per session and per day; read from
    // usage.json at start-up (a file that is not one is set aside with a start-up
    // problem) and written back a few seconds after each change and by flushUsage().
    const UsageLedger& usage() const { return usage_; }
    void startUsageSession();
    void recordUsage(const UsageCounts& delta);
    QCoro::Task<> flushUsage();

    // The text a session stops with when today's estimate has reached the daily limit
    // (in the interface language); none while it has not or no limit is set.
    std::optional<QString> dailyLimitReached() const;

signals:
    // After start-up has loaded everything and after every change of the preferences or keys.
    void preferencesChanged();
    // Just before preferencesChanged, when the interface language is another than at the
    // last announcement; `directionChanged` when it went to or from Persian (right to left).
    void interfaceLanguageChanged(bool directionChanged);
    // After every change of the usage counts.
    void usageChanged();

private:
    QCoro::Task<> readUsageAtStartup(QStringList& problems);
    // Writes the preferences as they are now; writes never overlap and keep call order.
    QCoro::Task<> persist();
    void announceChange();
    QCoro::Task<bool> readKeysAtStartup();
    QCoro::Task<QString> readKeyAtStartup(QString name);

    SystemClock systemClock_;
    Clock* clock_;
    channel::MethodChannel platform_;
    LocalAppStore store_;
    std::function<QString()> systemLocaleName_;
    AppPreferences preferences_;
    InterfaceTranslation translation_;
    QString googleCloudApiKey_;
    QString googleAiStudioApiKey_;
    QString customApiKey_;
    QString startupProblem_;
    QString announcedLanguage_; // the interface language at the last announcement
    UsageLedger usage_;
    std::unique_ptr<Timer> usageWriteTimer_;
    // Expires with the controller: a settings write that ends after it tells by this.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

} // namespace quorlin
