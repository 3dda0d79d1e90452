#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>

#include "app/core/app_controller.h"
#include "app/core/exception.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/fake_platform_host.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

namespace quorlin {
namespace {

using channel::Value;
using quorlin::test::FakePlatformHost;
using quorlin::test::processEventsUntil;
using quorlin::test::runTask;
using quorlin::test::startTask;
using testing::ElementsAre;
using testing::HasSubstr;

class AppControllerTest : public testing::Test {
protected:
    AppController& controller(const QString& locale = QStringLiteral("en_US"))
    {
        if (!controller_) {
            controller_ = std::make_unique<AppController>(
                messenger, AppController::Options{fallback.path(), [locale] { return locale; }, &clock});
        }
        return *controller_;
    }

    QString settingsPath() const { return dataDir.path() + "/settings.json"; }

    void writeSettings(const QByteArray& content)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray storedSettings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    nlohmann::json storedJson() const { return nlohmann::json::parse(storedSettings().toStdString()); }

    std::vector<std::string> secretWrites() const
    {
        std::vector<std::string> writes;
        for (const auto& call : host.calls) {
            if (call.method == "writeSecret")
                writes.push_back(FakePlatformHost::text(call.arguments, "name") + "="
                                 + FakePlatformHost::text(call.arguments, "value"));
        }
        return writes;
    }

    static channel::MethodReply refuse(const Value&)
    {
        return channel::error("SECRET_STORE", "Windows Credential Manager could not store the API key.");
    }

    quorlin::test::ManualClock clock;
    QTemporaryDir dataDir;
    QTemporaryDir fallback;
    channel::Messenger messenger{channel::qtMainThreadExecutor(QCoreApplication::instance())};
    FakePlatformHost host{messenger, dataDir.path().toStdString()};
    std::unique_ptr<AppController> controller_;
};

TEST_F(AppControllerTest, StartUpAsksTheHostInOrderAndWritesTheFile)
{
    host.secrets["google_cloud_api_key"] = "cloud";
    host.secrets["google_ai_studio_api_key"] = "studio";
    host.secrets["custom_api_key"] = " custom ";
    int notified = 0;
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++notified; });

    runTask(controller().initialize());

    EXPECT_THAT(host.methodNames(),
                ElementsAre("getAppDataDirectory", "setCloseToTray", "readSecret", "readSecret", "readSecret"));
    EXPECT_EQ(host.calls[1].arguments, Value(channel::ValueMap{{"enabled", true}}));
    EXPECT_EQ(controller().googleCloudApiKey(), "cloud");
    EXPECT_EQ(controller().googleAiStudioApiKey(), "studio");
    EXPECT_EQ(controller().customApiKey(), " custom ") << "keys read at start-up are used as stored";
    EXPECT_EQ(storedSettings().toStdString(), controller().preferences().toJson().dump());
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(controller().startupProblem().isEmpty());
}

struct LocaleCase {
    QString locale;
    QByteArray file; // empty: no file
    QString expected;
};

class AppControllerLocaleTest : public AppControllerTest, public testing::WithParamInterface<LocaleCase> {};

TEST_P(AppControllerLocaleTest, TheLocaleDecidesTheLanguageOnlyWithoutAUsableFile)
{
    if (!GetParam().file.isEmpty())
        writeSettings(GetParam().file);
    runTask(controller(GetParam().locale).initialize());
    EXPECT_EQ(controller().preferences().interfaceLanguage, GetParam().expected);
    EXPECT_EQ(storedJson()["interfaceLanguage"], GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, AppControllerLocaleTest,
    testing::Values(LocaleCase{"fa_IR", {}, "fa"}, LocaleCase{"en_US", {}, "en"}, LocaleCase{"FA", {}, "fa"},
                    LocaleCase{"en_US", R"({"provider":"google"})", "fa"}, // a file without the key
                    LocaleCase{"fa_IR", "not json", "fa"}, LocaleCase{"en_US", "not json", "en"},
                    LocaleCase{"en_US", "[1,2]", "en"},                   // not an object
                    LocaleCase{"en_US", "{\"provider\":\"\xFF\"}", "en"}, // not UTF-8
                    LocaleCase{"en_US", R"({"interfaceLanguage":"en","x":1})", "en"}));

TEST_F(AppControllerTest, TheOlderCloudKeyIsUsedAndSavedUnderTheNewName)
{
    host.secrets["google_api_key"] = "legacy";
    runTask(controller().initialize());
    EXPECT_THAT(host.methodNames(), ElementsAre("getAppDataDirectory", "setCloseToTray", "readSecret", "readSecret",
                                                "readSecret", "readSecret"));
    EXPECT_EQ(controller().googleCloudApiKey(), "legacy");

    runTask(controller().saveApiKeys(controller().googleCloudApiKey(), "", ""));
    EXPECT_EQ(host.secrets["google_cloud_api_key"], "legacy");
    EXPECT_EQ(host.secrets["google_api_key"], "legacy") << "the older secret is never touched";
}

TEST_F(AppControllerTest, SavedKeysAreTrimmedAndEmptyOnesAreWrittenToo)
{
    runTask(controller().initialize());
    int notified = 0;
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++notified; });

    runTask(controller().saveApiKeys("  cloud-key \t", "\nstudio", ""));
    EXPECT_THAT(secretWrites(),
                ElementsAre("google_cloud_api_key=cloud-key", "google_ai_studio_api_key=studio", "custom_api_key="));
    EXPECT_EQ(notified, 1);

    runTask(controller().saveApiKeys("", "", ""));
    EXPECT_EQ(secretWrites().size(), 6u);
    EXPECT_EQ(host.secrets["google_cloud_api_key"], "");
}

TEST_F(AppControllerTest, ARefusedSecretStopsTheSaveThere)
{
    runTask(controller().initialize());
    // Not byte for byte what the program writes, so that any rewrite shows.
    writeSettings(storedSettings() + "\n");
    const auto fileBefore = storedSettings();
    host.on("writeSecret", [this](const Value& arguments) {
        if (FakePlatformHost::text(arguments, "name") == "google_ai_studio_api_key")
            return refuse(arguments);
        host.secrets[FakePlatformHost::text(arguments, "name")] = FakePlatformHost::text(arguments, "value");
        return channel::success();
    });
    int notified = 0;
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++notified; });

    try {
        runTask(controller().saveApiKeys("a", "b", "c"));
        FAIL() << "the refusal must reach the caller";
    } catch (const channel::PlatformException& e) {
        EXPECT_EQ(e.code(), "SECRET_STORE");
    }
    EXPECT_THAT(secretWrites(), ElementsAre("google_cloud_api_key=a", "google_ai_studio_api_key=b"));
    EXPECT_EQ(storedSettings(), fileBefore);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(controller().customApiKey(), "c") << "keys already assigned keep their new values";
}

struct SilentKeyringCase {
    QString locale;
    QString banner;
    friend void PrintTo(const SilentKeyringCase& c, std::ostream* out) { *out << c.locale.toStdString(); }
};

class AppControllerSilentKeyringTest : public AppControllerTest,
                                       public testing::WithParamInterface<SilentKeyringCase> {};

TEST_P(AppControllerSilentKeyringTest, StartUpEndsWithTheKeysUnsetAndSaysWhyInTheInterfaceLanguage)
{
    host.secrets["google_cloud_api_key"] = "cloud";
    host.holding.insert("readSecret");
    int notified = 0;
    QObject::connect(&controller(GetParam().locale), &AppController::preferencesChanged, [&] { ++notified; });

    const auto startup = startTask(controller().initialize());
    ASSERT_TRUE(processEventsUntil([&] { return host.held.size() == 1; }));
    clock.advance(LocalAppStore::secretAnswerLimit - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 0) << "start-up waits for the keyring for the whole limit";

    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return startup->done; }));
    EXPECT_FALSE(startup->error);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(controller().googleCloudApiKey(), "");
    EXPECT_EQ(controller().googleAiStudioApiKey(), "");
    EXPECT_EQ(controller().customApiKey(), "");
    EXPECT_THAT(host.methodNames(), ElementsAre("getAppDataDirectory", "setCloseToTray", "readSecret"))
        << "a silent keyring is not asked again";
    EXPECT_EQ(controller().startupProblem(), GetParam().banner);
    EXPECT_EQ(storedSettings().toStdString(), controller().preferences().toJson().dump());

    host.held.front().send(channel::success("cloud"));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller().googleCloudApiKey(), "") << "a late answer is dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AppControllerSilentKeyringTest,
    testing::Values(
        SilentKeyringCase{"en_US", "The system keyring did not answer, so the API keys were not loaded. "
                                   "Unlock it and start Quorlin again."},
        SilentKeyringCase{
            "fa_IR", "ابزار امن سیستم‌عامل پاسخ نداد و کلیدهای API بارگذاری "
                     "نشدند. "
                     "پس از باز کردن قفل آن، کورلین را دوباره اجرا کنید."}));

TEST_F(AppControllerTest, ASaveTheKeyringDoesNotAnswerFailsThere)
{
    runTask(controller().initialize());
    const auto fileBefore = storedSettings();
    int notified = 0;
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++notified; });
    host.holding.insert("writeSecret");

    const auto save = startTask(controller().saveApiKeys("a", "b", "c"));
    ASSERT_TRUE(processEventsUntil([&] { return host.held.size() == 1; }));
    clock.advance(LocalAppStore::secretAnswerLimit);
    ASSERT_TRUE(processEventsUntil([&] { return save->done; }));

    ASSERT_TRUE(save->error);
    try {
        std::rethrow_exception(save->error);
    } catch (const SecretStoreTimeout& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "The system keyring did not answer within 5 seconds; the API key may not have been saved.");
    }
    EXPECT_THAT(host.methodNames(), testing::Contains("writeSecret").Times(1)) << "the save stops there";
    EXPECT_EQ(storedSettings(), fileBefore);
    EXPECT_EQ(notified, 0);

    // The keyring answers after all: the failed save stays as it ended.
    host.held.front().send(channel::success());
    QCoreApplication::processEvents();
    EXPECT_THAT(host.methodNames(), testing::Contains("writeSecret").Times(1));
    EXPECT_EQ(notified, 0);
}

TEST_F(AppControllerTest, SystemOptionsChangeOnlyWhenTheHostAccepts)
{
    runTask(controller().initialize());
    host.on("setRunAtStartup", [](const Value&) {
        return channel::error("STARTUP_REGISTRY", "Windows could not update the startup setting.");
    });
    EXPECT_THROW(runTask(controller().setLaunchAtStartup(true)), channel::PlatformException);
    EXPECT_FALSE(controller().preferences().launchAtStartup);
    EXPECT_EQ(storedJson()["launchAtStartup"], false);

    runTask(controller().setCloseToTray(false));
    EXPECT_EQ(host.calls.back().method, "setCloseToTray");
    EXPECT_EQ(host.calls.back().arguments, Value(channel::ValueMap{{"enabled", false}}));
    EXPECT_EQ(storedJson()["closeToTray"], false);

    host.on("setCloseToTray", [](const Value&) { return channel::notImplemented(); });
    EXPECT_THROW(runTask(controller().setCloseToTray(true)), channel::NotImplementedException);
    EXPECT_FALSE(controller().preferences().closeToTray);
}

TEST_F(AppControllerTest, RapidUpdatesLeaveTheFileWithTheLastState)
{
    runTask(controller().initialize());
    int finished = 0;
    std::vector<QCoro::Task<>> updates;
    for (int i = 1; i <= 50; ++i) {
        AppPreferences record = controller().preferences();
        record.originalVolume = i / 100.0;
        record.customModel = QString(i * 100, QChar('m')); // writes of varied length
        updates.push_back(controller().updatePreferences(record));
    }
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++finished; });
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return finished == 50; }));
    EXPECT_EQ(storedJson()["originalVolume"], 0.5);
    EXPECT_EQ(storedJson()["customModel"].get<std::string>().size(), 5000u);
    EXPECT_TRUE(QDir(dataDir.path()).entryList(QDir::Files) == QStringList{"settings.json"})
        << "no temporary files left behind";
}

// Another program reading settings.json while it is saved (on Windows that blocks the
// replace): a short hold only delays the save; a hold that outlasts every attempt fails
// the save with the reason and leaves the old file whole.
TEST_F(AppControllerTest, ASaveWaitsForAReaderAndOtherwiseFailsKeepingTheOldFile)
{
    runTask(controller().initialize());
    const QByteArray before = storedSettings();
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "held for a moment" : "held throughout");
        QFile reader(settingsPath());
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        if (letGo)
            QTimer::singleShot(LocalAppStore::replacePause * 3, &reader, [&reader] { reader.close(); });
        nlohmann::ordered_json object = nlohmann::ordered_json::parse(before.toStdString());
        object["customModel"] = letGo ? "after a moment" : "never";
        std::optional<QString> failure;
        try {
            runTask(controller().store().writeSettings(object));
        } catch (const Exception& e) {
            failure = e.message();
        }
        reader.close();
        if (letGo || !failure) { // a system that lets a file be replaced while read saves at once
            ASSERT_FALSE(failure) << failure->toStdString();
            EXPECT_EQ(storedJson()["customModel"], object["customModel"]);
        } else {
            EXPECT_THAT(failure->toStdString(), HasSubstr("Could not save the settings to"));
            EXPECT_EQ(storedJson()["customModel"], "after a moment") << "the old file is kept whole";
        }
    }
    EXPECT_TRUE(QDir(dataDir.path()).entryList(QDir::Files) == QStringList{"settings.json"})
        << "no temporary files left behind";
}

// Waits for an update and says when it has ended. By value: the caller's frame moves on.
QCoro::Task<> noteEnd(QCoro::Task<> update, bool* ended)
{
    co_await update;
    *ended = true;
}

// A settings write still running when the controller goes away (the views' state ending
// with a switch just flipped) ends without touching the controller.
TEST_F(AppControllerTest, AnUpdateStillWritingWhenTheControllerGoesAwayEndsQuietly)
{
    runTask(controller().initialize());
    bool ended = false;
    AppPreferences record = controller().preferences();
    record.interfaceLanguage = QStringLiteral("fa");
    auto watch = noteEnd(controller().updatePreferences(record), &ended);
    controller_.reset();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return ended; }));
    EXPECT_EQ(storedJson()["interfaceLanguage"], "fa");
}

// The key save and the two system options wait for the host before they touch the
// controller again; the controller may be gone by then.
TEST_F(AppControllerTest, ASaveOrOptionStillWaitingWhenTheControllerGoesAwayEndsQuietly)
{
    const std::vector<std::pair<const char*, std::function<QCoro::Task<>(AppController&)>>> operations = {
        {"saveApiKeys", [](AppController& c) { return c.saveApiKeys("a", "b", "c"); }},
        {"setCloseToTray", [](AppController& c) { return c.setCloseToTray(false); }},
        {"setLaunchAtStartup", [](AppController& c) { return c.setLaunchAtStartup(true); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        runTask(controller().initialize());
        bool ended = false;
        auto watch = noteEnd(operation(controller()), &ended);
        controller_.reset();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return ended; }));
    }
    EXPECT_THAT(secretWrites(), ElementsAre("google_cloud_api_key=a")) << "the save stops with the controller";
}

TEST_F(AppControllerTest, AHostWithoutTheStartUpRequestsStillStarts)
{
    host.on("getAppDataDirectory", [](const Value&) { return channel::notImplemented(); });
    host.on("setCloseToTray", [](const Value&) { return channel::notImplemented(); });
    host.on("readSecret", [](const Value&) { return channel::notImplemented(); });
    runTask(controller().initialize());
    EXPECT_EQ(controller().store().directoryPath(), fallback.path());
    EXPECT_TRUE(QFile::exists(fallback.path() + "/settings.json"));
    EXPECT_EQ(controller().googleCloudApiKey(), "");
}

TEST_F(AppControllerTest, AnErrorForTheFolderUsesTheFallbackFolder)
{
    host.on("getAppDataDirectory", [](const Value&) { return channel::error("X", "no folder"); });
    runTask(controller().initialize());
    EXPECT_EQ(controller().store().directoryPath(), fallback.path());
}

TEST_F(AppControllerTest, AFolderThatCannotBeCreatedFallsBackAndAnUnwritableFileIsReportedNotFatal)
{
    // The host's folder lies below a file, so it cannot be created.
    QFile blocker(dataDir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    host.on("getAppDataDirectory",
            [this](const Value&) { return channel::success((dataDir.path() + "/file/Quorlin").toStdString()); });
    // And the fallback folder holds a folder where settings.json belongs: unreadable and unwritable.
    ASSERT_TRUE(QDir(fallback.path()).mkdir("settings.json"));
    int notified = 0;
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { ++notified; });

    runTask(controller().initialize());
    EXPECT_EQ(controller().store().directoryPath(), fallback.path());
    EXPECT_EQ(controller().preferences().interfaceLanguage, "en");
    EXPECT_THAT(controller().startupProblem().toStdString(), HasSubstr("Exception: Could not save the settings"));
    EXPECT_EQ(notified, 1) << "start-up ends and the shell is shown";
    EXPECT_THROW(runTask(controller().updatePreferences(controller().preferences())), Exception)
        << "later failed writes reach the caller";
}

struct KeyCase {
    QString provider;
    QString mode;
    QString cloudKey;
    QString studioKey;
    QString expected;
};

class ActiveGoogleKeyTest : public AppControllerTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ActiveGoogleKeyTest, FollowsTheChosenSpeechPath)
{
    const auto& c = GetParam();
    host.secrets["google_cloud_api_key"] = c.cloudKey.toStdString();
    host.secrets["google_ai_studio_api_key"] = c.studioKey.toStdString();
    runTask(controller().initialize());
    AppPreferences record = controller().preferences();
    record.setProviderWord(c.provider);
    record.setGoogleModeWord(c.mode);
    runTask(controller().updatePreferences(record));
    EXPECT_EQ(controller().activeGoogleKey(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ActiveGoogleKeyTest,
    testing::Values(KeyCase{"google", "cloud", "c", "s", "c"}, KeyCase{"google", "aiStudio", "c", "s", "s"},
                    KeyCase{"google", "aiStudio", "c", "", ""}, KeyCase{"custom", "aiStudio", "c", "s", "c"},
                    KeyCase{"", "aiStudio", "c", "s", "s"}, KeyCase{"Custom", "AiStudio", "c", "s", "c"}));

// The views follow the interface language from this one announcement: once per change,
// before the preferences, saying whether the text direction turned.
TEST_F(AppControllerTest, AChangeOfInterfaceLanguageIsAnnouncedOnceBeforeThePreferences)
{
    std::vector<std::string> heard;
    QObject::connect(
        &controller(QStringLiteral("en_US")), &AppController::interfaceLanguageChanged,
        [&](bool directionChanged) { heard.push_back(directionChanged ? "language+direction" : "language"); });
    QObject::connect(&controller(), &AppController::preferencesChanged, [&] { heard.push_back("preferences"); });
    runTask(controller().initialize()); // from the default "fa" to the locale's "en"
    for (const char* language : {"en", "fa", "fa", "de", "en"}) {
        AppPreferences record = controller().preferences();
        record.interfaceLanguage = QString::fromLatin1(language);
        runTask(controller().updatePreferences(record));
    }
    EXPECT_THAT(heard, ElementsAre("language+direction", "preferences", // start-up
                                   "preferences",                       // en again
                                   "language+direction", "preferences", // fa
                                   "preferences",                       // fa again
                                   "language+direction", "preferences", // de
                                   "language", "preferences"));         // en
}

// usage.json: counts written a few seconds after they change and read back at the next
// start; a file the program cannot read is kept aside, never overwritten, and the start
// says so; the daily limit is today's estimate against the preference.
TEST_F(AppControllerTest, UsageIsKeptInItsOwnFileAndAnUnreadableOneIsSetAside)
{
    const QString usagePath = dataDir.path() + "/usage.json";
    // Torn in the middle of a write; a foreign file takes the same path (see the ledger's test).
    const QByteArray foreign = R"({"format":"quorlin-usage","version":1,"days":{"2026-12-1)";
    {
        QFile file(usagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(foreign);
    }
    clock.setWallClockStart(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 58)));
    runTask(controller().initialize());
    EXPECT_THAT(controller().startupProblem().toStdString(), HasSubstr("usage-unreadable.json"));
    QFile aside(dataDir.path() + "/usage-unreadable.json");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), foreign);
    EXPECT_TRUE(controller().usage().days().empty());

    UsageCounts minute;
    minute.recognitionSeconds = 60;
    int heard = 0;
    QObject::connect(&controller(), &AppController::usageChanged, [&] { ++heard; });
    controller().recordUsage(minute);
    clock.advance(std::chrono::seconds(4)); // past midnight: a new day
    controller().recordUsage(minute);
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(QFile::exists(usagePath)) << "written a few seconds after the first change";
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(usagePath); }));

    // The next start reads both days back.
    controller_.reset();
    runTask(controller().initialize());
    EXPECT_TRUE(controller().startupProblem().isEmpty());
    EXPECT_EQ(controller().usage().day(QDate(2026, 12, 17)).recognitionSeconds, 60);
    EXPECT_EQ(controller().usage().day(QDate(2026, 12, 18)).recognitionSeconds, 60);

    // One minute of recognition today is 0.024 dollars.
    EXPECT_FALSE(controller().dailyLimitReached()) << "no limit set";
    AppPreferences record = controller().preferences();
    record.dailyLimit = 0.03;
    runTask(controller().updatePreferences(record));
    EXPECT_FALSE(controller().dailyLimitReached());
    record.priceOverrides["recognitionPerMinute"] = 0.03;
    runTask(controller().updatePreferences(record));
    ASSERT_TRUE(controller().dailyLimitReached());
    EXPECT_THAT(controller().dailyLimitReached()->toStdString(), HasSubstr("$0.03"));
    clock.advance(std::chrono::hours(24));
    EXPECT_FALSE(controller().dailyLimitReached()) << "the next day starts from nothing";
}

} // namespace
} // namespace quorlin
