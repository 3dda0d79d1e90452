// The views with real state objects over a fake host, on the offscreen platform.
#include <algorithm>

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gmock/gmock.h>

#include "app/ui/quorlin_app.h"
#include "tests/app/ui/view_harness.h"

// Drives the QML shell through a ViewHarness and checks what ends up on screen. A test builds its
// own harness, waits for the shell to replace the loading screen, then changes things through the
// state objects or through simulated input. It lets the scene settle and reads items back by name,
// comparing their text, position and visibility with the state. Nothing is shared between tests,
// so their order does not matter. The import below links the static QML plugin into the test
// program, and main sets up the application object that the windows need.
Q_IMPORT_QML_PLUGIN(QuorlinPlugin)

namespace quorlin::test {
namespace {

using ui::ShellState;

// A missing item turns into a visible marker, so a comparison fails with a readable message
// instead of dereferencing null.
QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Left edge in window coordinates, which makes items under different parents comparable. The item
// must exist.
double sceneX(QQuickItem* item)
{
    return item->mapToScene(QPointF(0, 0)).x();
}

// The original is derived from the translation, "first" giving "source of first", so one string is
// enough to check both texts of a card.
TranscriptLine line(const QString& translated, const QDateTime& at, const QString& gender = QStringLiteral("FEMALE"))
{
    return {QStringLiteral("source of ") + translated, translated, QStringLiteral("گوینده 1"), gender, at};
}

// The host's own wording differs from the message the tests expect in the session, which shows
// that the interface words the failure itself.
void refuseOpenUrl(FakePlatformHost& host)
{
    host.on("openUrl", [](const channel::Value&) { return channel::error("OPEN_URL", "The URL was empty."); });
}

// The assertion for a missing item leaves only this helper; the calling test runs on and fails at
// its next expectation.
void click(QQuickWindow* window, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    // mouseClick takes window coordinates, so the centre is mapped out of the item's own system.
    // The layout must already be settled at the current width, or the click lands elsewhere.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

TEST(ShellView, LoadingScreenGivesWayToTheShellWhicheverWayStartupEnds)
{
    struct Case {
        const char* name;
        HarnessOptions options;
        // Empty means that no error may be visible.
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
        // The harness has to exist first because it supplies the folder, and the file has to be in
        // place before waitForShell lets startup finish. With "blocker" a plain file,
        // "blocker/data" cannot be made beneath it.
        if (!c.options.dataFolder.isEmpty()) {
            QFile blocker(harness.folder() + QStringLiteral("/blocker"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        ASSERT_NE(harness.window, nullptr);
        // Checked before waiting, since a completed startup removes this screen.
        EXPECT_NE(harness.find(QStringLiteral("loadingScreen")), nullptr);
        ASSERT_TRUE(harness.waitForShell());
        EXPECT_EQ(harness.find(QStringLiteral("loadingScreen")), nullptr);
        harness.settle();
        QQuickItem* banner = harness.find(QStringLiteral("errorBanner"));
        if (c.expectedError.isEmpty()) {
            // The banner may be absent or merely hidden; both count as no error.
            EXPECT_TRUE(!banner || !banner->isVisible());
        } else {
            ASSERT_NE(banner, nullptr);
            EXPECT_TRUE(banner->isVisible());
            // Only the beginning is compared, which leaves any detail after it free to vary.
            EXPECT_THAT(text(harness.find(QStringLiteral("errorText"))).toStdString(),
                        testing::StartsWith(c.expectedError.toStdString()));
        }
    }
}

TEST(ShellView, WideAndNarrowLayoutsSplitAt940)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    // 940 is the narrowest wide layout and 939 the widest narrow one, so the two sizes pin the
    // boundary from both sides.
    harness.resize(940);
    EXPECT_TRUE(harness.find(QStringLiteral("sidebar"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("mobileNav"))->isVisible());
    EXPECT_EQ(harness.find(QStringLiteral("sidebar"))->width(), 244);

    harness.resize(939);
    EXPECT_FALSE(harness.find(QStringLiteral("sidebar"))->isVisible());
    QQuickItem* strip = harness.find(QStringLiteral("mobileNav"));
    ASSERT_TRUE(strip->isVisible());
    QQuickItem* topBar = harness.find(QStringLiteral("topBar"));
    // The strip's top edge must lie at or below the bar's bottom edge, both taken in window
    // coordinates, so the two cannot overlap.
    EXPECT_GE(strip->mapToScene({0, 0}).y(), topBar->mapToScene({0, topBar->height()}).y());
}

TEST(ShellView, LanguageSwitchFlipsDirectionAndTextsButKeepsTheSession)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    ShellState& shell = harness.shell();
    ui::LiveSessionState& session = harness.session();
    // A refused browser request is used here to put an error into the session, which the language
    // switch must then leave alone.
    refuseOpenUrl(*harness.host);
    shell.openWebsite(QStringLiteral("https://example.com"));
    // The refusal arrives through the event loop, so the error is awaited rather than read
    // straight after the call.
    ASSERT_TRUE(processEventsUntil([&] { return !session.error().isEmpty(); }));
    session.addLine(line(QStringLiteral("first"), QDateTime::currentDateTime()));
    shell.go(ShellState::History);
    harness.settle();

    // This pointer is used again after both switches, so changing the language must move the
    // existing sidebar and not build a new one.
    QQuickItem* sidebar = harness.find(QStringLiteral("sidebar"));
    EXPECT_EQ(sceneX(sidebar), 0);
    EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QStringLiteral("Live transcript"));
    // The status is Persian even while the interface is English. It is session data, and the same
    // value is expected after the switch.
    EXPECT_EQ(session.status(), QStringLiteral("آماده برای شروع"));

    harness.setLanguage("fa");
    // Mirrored, the sidebar touches the right edge: 244 wide in a window of 1280, it would start
    // at 1036.
    EXPECT_EQ(sceneX(sidebar) + sidebar->width(), harness.window->width());
    EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QStringLiteral("متن زنده"));
    EXPECT_EQ(text(harness.find(QStringLiteral("historyHeading"))), QStringLiteral("گفتار اصلی و ترجمه"));
    EXPECT_EQ(shell.page(), ShellState::History);
    EXPECT_EQ(session.error(), QStringLiteral("Unable to open the browser."));
    EXPECT_EQ(session.status(), QStringLiteral("آماده برای شروع"));
    EXPECT_EQ(session.lines()->rowCount(), 1);

    harness.setLanguage("en");
    EXPECT_EQ(sceneX(sidebar), 0);
    EXPECT_EQ(text(harness.find(QStringLiteral("historyHeading"))), QStringLiteral("Source speech and translation"));
}

TEST(ShellView, FailedBrowserOpenShowsOnTheLiveAndSettingsPages)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    refuseOpenUrl(*harness.host);
    harness.shell().openWebsite(QStringLiteral("https://example.com/download"));
    ASSERT_TRUE(processEventsUntil([&] { return !harness.session().error().isEmpty(); }));
    harness.settle();

    for (ShellState::Page page : {ShellState::Home, ShellState::Settings}) {
        harness.shell().go(page);
        harness.settle();
        QQuickItem* pageItem = harness.find(QStringLiteral("page-") + harness.shell().pageKey());
        ASSERT_NE(pageItem, nullptr);
        // Several items can carry the name errorText, so a match counts only if it is visible, has
        // the right text and sits inside the page being tested.
        bool shown = false;
        for (QQuickItem* banner : harness.findAll(QStringLiteral("errorText")))
            shown |= banner->isVisible() && pageItem->isAncestorOf(banner)
                     && text(banner) == QStringLiteral("Unable to open the browser.");
        EXPECT_TRUE(shown) << "page " << harness.shell().pageKey().toStdString();
    }
}

TEST(ShellView, EveryNavigationControlGoesToItsPageAndAgreesWithIt)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    struct Step {
        int width;
        const char* control;
        ShellState::Page page;
        const char* title;
    };
    // Neighbouring steps lead to different pages, so a click that does nothing cannot pass on the
    // result of the step before.
    const Step steps[] = {
        {1280, "sidebarItem-history", ShellState::History, "Live transcript"},
        {1280, "settingsButton", ShellState::Settings, "Settings"},
        {1280, "sidebarItem-home", ShellState::Home, "Live dubbing"},
        {700, "mobileItem-history", ShellState::History, "Live transcript"},
        {700, "mobileItem-settings", ShellState::Settings, "Settings"},
        {700, "mobileItem-home", ShellState::Home, "Live dubbing"},
    };
    const QStringList keys = {QStringLiteral("home"), QStringLiteral("history"), QStringLiteral("settings")};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.control);
        harness.resize(step.width);
        click(harness.window, harness.find(QString::fromLatin1(step.control)));
        harness.settle();
        EXPECT_EQ(harness.shell().page(), step.page);
        EXPECT_EQ(text(harness.find(QStringLiteral("topBarTitle"))), QString::fromLatin1(step.title));
        for (const QString& key : keys) {
            const bool current = key == harness.shell().pageKey();
            // Uses the same 940 boundary as the layout: 1280 checks the sidebar's items, 700 those
            // of the strip. After settingsButton, this also proves that the sidebar's own settings
            // item became selected.
            const QString prefix = step.width >= 940 ? QStringLiteral("sidebarItem-") : QStringLiteral("mobileItem-");
            EXPECT_EQ(harness.find(prefix + key)->property("selected").toBool(), current) << key.toStdString();
            // All three pages must exist even while hidden, and only the current one may be
            // visible.
            EXPECT_EQ(harness.find(QStringLiteral("page-") + key)->isVisible(), current) << key.toStdString();
        }
    }
}

TEST(ShellView, NavigationControlsAreNamedButtonsThatScreenReadersCanPress)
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
    // Neighbouring cases name different pages, and the last differs from the first, so each press
    // after the very first has to change the page, also across the change of language. The strip
    // has shorter labels than the sidebar, such as "Live" for "Live dubbing".
    const Case cases[] = {
        {"sidebarItem-history", 1280, "Transcript", "متن زنده", ShellState::History},
        {"sidebarItem-home", 1280, "Live dubbing", "دوبله زنده", ShellState::Home},
        {"sidebarItem-settings", 1280, "Settings", "تنظیمات", ShellState::Settings},
        {"mobileItem-home", 700, "Live", "زنده", ShellState::Home},
        {"settingsButton", 1280, "Settings", "تنظیمات", ShellState::Settings},
        {"mobileItem-history", 700, "Text", "متن", ShellState::History},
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
            // Presses through the accessibility interface, without mouse or focus. The page is
            // read right after, so the action must take effect synchronously.
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(harness.shell().page(), c.page);
        }
    }
}

TEST(ShellView, TabMovesFocusThroughTheNavigation)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    // Tab moves focus only in an active window; without this wait, the focus item could be null.
    harness.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window));
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(harness.window, Qt::Key_Tab);
        QQuickItem* focused = harness.window->activeFocusItem();
        // No focus is recorded as an empty name, which makes the list comparison below show at
        // which step it was lost.
        visited << (focused ? focused->objectName() : QString());
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("sidebarItem-home"), QStringLiteral("sidebarItem-history"),
                                    QStringLiteral("sidebarItem-settings"), QStringLiteral("settingsButton")}));
    // The fourth Tab left focus on settingsButton, so Space must press that button.
    QTest::keyClick(harness.window, Qt::Key_Space);
    EXPECT_EQ(harness.shell().page(), ShellState::Settings);
}

TEST(TranscriptView, EmptyStateThenCardsWithVoiceAndTwentyFourHourTime)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    harness.shell().go(ShellState::History);
    harness.settle();
    EXPECT_TRUE(harness.find(QStringLiteral("historyEmpty"))->isVisible());
    EXPECT_EQ(text(harness.find(QStringLiteral("historyEmptyText"))), QStringLiteral("No speech captured yet"));
    EXPECT_FALSE(harness.find(QStringLiteral("historyList"))->isVisible());

    const QDate day(2026, 3, 14);
    struct Case {
        QTime time;
        const char* gender;
        const char* shownTime;
        const char* english;
        const char* persian;
    };
    // Seconds are cut, not rounded: 09:05:59 shows 09:05. Midnight shows as 00:00, and AUTO is
    // labelled as a female voice. The last case has the earliest time of the day yet belongs on
    // top, so rows follow the order of adding, not the clock.
    const Case cases[] = {
        {QTime(9, 5, 59), "MALE", "09:05", "Male voice", "صدای مردانه"},
        {QTime(23, 59), "FEMALE", "23:59", "Female voice", "صدای زنانه"},
        {QTime(0, 0, 1), "AUTO", "00:00", "Female voice", "صدای زنانه"},
    };
    // Added oldest first; the list shows the newest on top.
    for (const Case& c : cases)
        harness.session().addLine(line(QString::fromLatin1(c.shownTime), QDateTime(day, c.time),
                                     QString::fromLatin1(c.gender)));
    harness.settle();
    EXPECT_FALSE(harness.find(QStringLiteral("historyEmpty"))->isVisible());

    for (const char* language : {"en", "fa"}) {
        harness.setLanguage(language);
        QList<QQuickItem*> cards = harness.findAll(QStringLiteral("transcriptCard"));
        ASSERT_EQ(cards.size(), 3);
        // Sorting by height on screen makes the check independent of the order in which the search
        // returns the cards.
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        for (int row = 0; row < 3; ++row) {
            // Rows run opposite to the cases: row 0 is cases[2], the line added last.
            const Case& c = cases[2 - row];
            SCOPED_TRACE(c.shownTime);
            QQuickItem* card = cards[row];
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardTime"))), QString::fromLatin1(c.shownTime));
            // The shown time doubles as the translated text, so a card that mixes the fields of
            // two lines is caught.
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardTranslated"))), QString::fromLatin1(c.shownTime));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardSource"))),
                      QStringLiteral("source of ") + QString::fromLatin1(c.shownTime));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardSpeaker"))), QStringLiteral("گوینده 1"));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardGender"))),
                      QString::fromUtf8(std::string_view(language) == "fa" ? c.persian : c.english));
        }
    }
}

TEST(TranscriptView, HoldsTheNewestSixtyLines)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    harness.shell().go(ShellState::History);
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    // One line more than the limit: "0" to "60" are added, and "0" must be the one dropped.
    for (int i = 0; i < 61; ++i)
        harness.session().addLine(line(QString::number(i), start.addSecs(60 * i)));
    harness.settle();

    const auto& lines = harness.session().lines()->lines();
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front().translatedText, QStringLiteral("60"));
    EXPECT_EQ(lines.back().translatedText, QStringLiteral("1"));
    // The view has to agree with the model, so the removal must have reached the list as well.
    EXPECT_EQ(harness.find(QStringLiteral("historyList"))->property("count").toInt(), 60);
}

} // namespace
} // namespace quorlin::test

int main(int argc, char** argv)
{
    // Must be set before the application object is constructed, because Qt chooses its platform
    // plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    quorlin::ui::prepareApplication();
    // Also initialises GoogleTest, and takes the flags it recognises out of argv.
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
