// The shell (navigation, top bar, language and layout) with real state objects over a
// fake host, on the offscreen platform.

#include <QAccessible>
#include <QFile>
#include <QTest>
#include <gmock/gmock.h>

#include "app/ui/quorlin_app.h"
#include "app/update/app_version.h"
#include "tests/app/ui/view_harness.h"

namespace quorlin::test {
namespace {

using ui::ShellState;

double sceneX(QQuickItem* item)
{
    return item->mapToScene(QPointF(0, 0)).x();
}

TranscriptLine line(const QString& translated, const QDateTime& at, const QString& gender = QStringLiteral("FEMALE"))
{
    return {QStringLiteral("source of ") + translated, translated, QStringLiteral("Speaker 1"), gender, at};
}

void refuseOpenUrl(FakePlatformHost& host)
{
    host.on("openUrl", [](const channel::Value&) { return channel::error("OPEN_URL", "The URL was empty."); });
}

void click(QQuickWindow* window, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

TEST(Shell, LoadingScreenGivesWayToTheShellWhicheverWayStartupEnds)
{
    struct Case {
        const char* name;
        HarnessOptions options;
        QString expectedError;
    };
    // A data folder that is a file cannot be created; neither can the fallback below it.
    const Case cases[] = {
        {"healthy host", {}, {}},
        {"host without any request", {QStringLiteral("en_US"), false, {}, {}}, {}},
        {"settings cannot be saved",
         {QStringLiteral("en_US"), true, QStringLiteral("blocker/data"), QStringLiteral("/proc/quorlin-nowhere")},
         QStringLiteral("Could not save the settings")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness harness(c.options);
        if (!c.options.dataFolder.isEmpty()) {
            QFile blocker(harness.folder() + QStringLiteral("/blocker"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        ASSERT_NE(harness.window, nullptr);
        EXPECT_NE(harness.find(QStringLiteral("loadingScreen")), nullptr);
        ASSERT_TRUE(harness.waitForShell());
        EXPECT_EQ(harness.find(QStringLiteral("loadingScreen")), nullptr);
        harness.settle();
        QQuickItem* banner = harness.find(QStringLiteral("errorBanner"));
        if (c.expectedError.isEmpty()) {
            EXPECT_TRUE(!banner || !banner->isVisible());
        } else {
            ASSERT_NE(banner, nullptr);
            EXPECT_TRUE(banner->isVisible());
            EXPECT_THAT(text(harness.find(QStringLiteral("errorText"))).toStdString(),
                        testing::StartsWith(c.expectedError.toStdString()));
        }
    }
}

TEST(Shell, WideAndNarrowLayoutsSplitAt940)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    harness.resize(940);
    EXPECT_TRUE(harness.find(QStringLiteral("sidebar"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("mobileNav"))->isVisible());
    EXPECT_EQ(harness.find(QStringLiteral("sidebar"))->width(), 244);
    EXPECT_EQ(text(harness.find(QStringLiteral("versionLabel"))), QStringLiteral("Version ") + appVersion);

    harness.resize(939);
    EXPECT_FALSE(harness.find(QStringLiteral("sidebar"))->isVisible());
    QQuickItem* strip = harness.find(QStringLiteral("mobileNav"));
    ASSERT_TRUE(strip->isVisible());
    QQuickItem* topBar = harness.find(QStringLiteral("topBar"));
    EXPECT_GE(strip->mapToScene({0, 0}).y(), topBar->mapToScene({0, topBar->height()}).y());
}

TEST(Shell, LanguageSwitchFlipsDirectionAndTextsButKeepsTheSession)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    ShellState& shell = harness.shell();
    ui::LiveSessionState& session = harness.session();
    refuseOpenUrl(*harness.host);
    shell.openWebsite(QStringLiteral("https://example.com"));
    ASSERT_TRUE(processEventsUntil([&] { return !session.error().isEmpty(); }));
    session.addLine(line(QStringLiteral("first"), QDateTime::currentDateTime()));
    shell.go(ShellState::Transcript);
    harness.settle();

    QQuickItem* sidebar = harness.find(QStringLiteral("sidebar"));
    EXPECT_EQ(sceneX(sidebar), 0);
    EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QStringLiteral("Live transcript"));
    EXPECT_EQ(session.status(), QStringLiteral("Ready to start"));

    harness.setLanguage("fa");
    EXPECT_EQ(sceneX(sidebar) + sidebar->width(), harness.window->width());
    EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QStringLiteral("متن زنده"));
    EXPECT_EQ(text(harness.find(QStringLiteral("transcriptHeading"))), QStringLiteral("گفتار اصلی و ترجمه"));
    EXPECT_EQ(shell.page(), ShellState::Transcript);
    EXPECT_EQ(session.error(), QStringLiteral("Unable to open the browser."));
    EXPECT_EQ(session.status(), QStringLiteral("آماده برای شروع"));
    EXPECT_EQ(session.lines()->rowCount(), 1);
    // A line keeps the speaker name it was made with.
    EXPECT_EQ(session.lines()->data(session.lines()->index(0), ui::TranscriptModel::SpeakerRole).toString(),
              QStringLiteral("Speaker 1"));

    harness.setLanguage("en");
    EXPECT_EQ(sceneX(sidebar), 0);
    EXPECT_EQ(text(harness.find(QStringLiteral("transcriptHeading"))), QStringLiteral("Source speech and translation"));
}

TEST(Shell, FailedBrowserOpenShowsOnTheLiveAndSettingsPages)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    refuseOpenUrl(*harness.host);
    harness.shell().openWebsite(QStringLiteral("https://example.com/download"));
    ASSERT_TRUE(processEventsUntil([&] { return !harness.session().error().isEmpty(); }));
    harness.settle();

    for (ShellState::Page page : {ShellState::Live, ShellState::Settings}) {
        harness.shell().go(page);
        harness.settle();
        QQuickItem* pageItem = harness.find(QStringLiteral("page-") + harness.shell().pageKey());
        ASSERT_NE(pageItem, nullptr);
        bool shown = false;
        for (QQuickItem* banner : harness.findAll(QStringLiteral("errorText")))
            shown |= banner->isVisible() && pageItem->isAncestorOf(banner)
                     && text(banner) == QStringLiteral("Unable to open the browser.");
        EXPECT_TRUE(shown) << "page " << harness.shell().pageKey().toStdString();
    }
}

TEST(Shell, EveryNavigationControlGoesToItsPageAndAgreesWithIt)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    struct Step {
        int width;
        const char* control;
        ShellState::Page page;
        const char* title;
    };
    const Step steps[] = {
        {1280, "sidebarItem-transcript", ShellState::Transcript, "Live transcript"},
        {1280, "settingsButton", ShellState::Settings, "Settings"},
        {1280, "sidebarItem-live", ShellState::Live, "Live dubbing"},
        {700, "mobileItem-transcript", ShellState::Transcript, "Live transcript"},
        {700, "mobileItem-settings", ShellState::Settings, "Settings"},
        {700, "mobileItem-live", ShellState::Live, "Live dubbing"},
    };
    const QStringList keys = {QStringLiteral("live"), QStringLiteral("transcript"), QStringLiteral("settings")};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.control);
        harness.resize(step.width);
        click(harness.window, harness.find(QString::fromLatin1(step.control)));
        harness.settle();
        EXPECT_EQ(harness.shell().page(), step.page);
        EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QString::fromLatin1(step.title));
        for (const QString& key : keys) {
            const bool current = key == harness.shell().pageKey();
            const QString prefix = step.width >= 940 ? QStringLiteral("sidebarItem-") : QStringLiteral("mobileItem-");
            EXPECT_EQ(harness.find(prefix + key)->property("selected").toBool(), current) << key.toStdString();
            EXPECT_EQ(harness.find(QStringLiteral("page-") + key)->isVisible(), current) << key.toStdString();
        }
    }
}

TEST(Shell, NavigationControlsAreNamedButtonsThatScreenReadersCanPress)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    struct Case {
        const char* control;
        int width;
        const char* english;
        const char* persian;
        ShellState::Page page;
    };
    const Case cases[] = {
        {"sidebarItem-transcript", 1280, "Transcript", "متن زنده", ShellState::Transcript},
        {"sidebarItem-live", 1280, "Live dubbing", "دوبله زنده", ShellState::Live},
        {"sidebarItem-settings", 1280, "Settings", "تنظیمات", ShellState::Settings},
        {"mobileItem-live", 700, "Live", "زنده", ShellState::Live},
        {"settingsButton", 1280, "Settings", "تنظیمات", ShellState::Settings},
        {"mobileItem-transcript", 700, "Text", "متن", ShellState::Transcript},
        {"mobileItem-settings", 700, "Settings", "تنظیمات", ShellState::Settings},
    };
    for (const char* language : {"en", "fa"}) {
        harness.setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.control) + " " + language);
            harness.resize(c.width);
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(harness.find(QString::fromLatin1(c.control)));
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Button);
            EXPECT_EQ(accessible->text(QAccessible::Name),
                      QString::fromUtf8(std::string_view(language) == "fa" ? c.persian : c.english));
            ASSERT_NE(accessible->actionInterface(), nullptr);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(harness.shell().page(), c.page);
        }
    }
}

TEST(Shell, TabMovesFocusThroughTheNavigation)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    harness.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window));
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(harness.window, Qt::Key_Tab);
        QQuickItem* focused = harness.window->activeFocusItem();
        visited << (focused ? focused->objectName() : QString());
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("sidebarItem-live"), QStringLiteral("sidebarItem-transcript"),
                                    QStringLiteral("sidebarItem-settings"), QStringLiteral("settingsButton")}));
    QTest::keyClick(harness.window, Qt::Key_Space);
    EXPECT_EQ(harness.shell().page(), ShellState::Settings);
}

} // namespace
} // namespace quorlin::test
