// The tray menu and the close behaviour, on a real window without a tray.
#include <QApplication>
#include <QSignalSpy>
#include <QWindow>
#include <gmock/gmock.h>

#include "host/program/single_instance.h"
#include "host/program/tray_controller.h"
#include "tests/support/run_task.h"

namespace quorlin::host {
namespace {

// Counts starts and stops and ignores volume and playback. The stop count is how the tests see
// that the program's way out ran, and how often.
class RecordingAudio : public AudioControl {
public:
    void startCapture() override { ++starts; }
    void stopCapture() override { ++stops; }
    void applySourceVolume(float) override {}
    void playPcm(const std::vector<std::uint8_t>&, std::int32_t, float) override {}
    int starts = 0;
    int stops = 0;
};

// Replaces the step that shows the icon and reports a fixed outcome, so both the working and the
// failing tray can be tested on a machine without one.
TrayController::IconPresenter presenter(bool shown)
{
    return [shown](QSystemTrayIcon&) { return shown; };
}

// The tray is declared last because it is built from the audio object and attached to the window;
// being destroyed first, it never outlives either.
struct Fixture {
    explicit Fixture(bool iconShown) : tray(audio, presenter(iconShown))
    {
        window.resize(200, 100);
        tray.attachWindow(&window);
        tray.addIcon(QIcon(), QStringLiteral("کورلین | Quorlin"));
        window.show();
    }
    RecordingAudio audio;
    QWindow window;
    TrayController tray;
};

TEST(TrayController, MenuIsShowSeparatorExitInPersian)
{
    RecordingAudio audio;
    TrayController tray(audio, presenter(false));
    const QList<QAction*> actions = tray.menu().actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("نمایش کورلین"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("خروج از برنامه"));
}

TEST(TrayController, ShowCommandAndIconClicksBringTheHiddenWindowBack)
{
    Fixture f(true);
    // Hides the window before the action, so a true result means that the action itself showed it
    // again.
    const auto reopen = [&](const std::function<void()>& action) {
        f.window.hide();
        action();
        return f.window.isVisible();
    };
    EXPECT_TRUE(reopen([&] { f.tray.showAction().trigger(); }));
    EXPECT_TRUE(reopen([&] { f.tray.handleActivation(QSystemTrayIcon::Trigger); }));
    EXPECT_TRUE(reopen([&] { f.tray.handleActivation(QSystemTrayIcon::DoubleClick); }));
    // A context click is the counterexample: the window stays hidden.
    EXPECT_FALSE(reopen([&] { f.tray.handleActivation(QSystemTrayIcon::Context); }));
    EXPECT_EQ(f.audio.stops, 0);
}

TEST(TrayController, ClosingHidesOnlyWhileCloseToTrayIsOnAndTheIconExists)
{
    struct Case {
        const char* name;
        bool iconShown;
        bool closeToTray;
        bool programEnds;
    };
    const Case cases[] = {
        {"fresh start: close to tray is on", true, true, false},
        {"close to tray turned off", true, false, true},
        {"adding the icon failed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the stop count at zero and close to tray at its
        // default.
        Fixture f(c.iconShown);
        EXPECT_EQ(f.tray.iconShown(), c.iconShown);
        if (!c.closeToTray)
            f.tray.setCloseToTray(false);
        // The spy must exist before the close, or it would miss the signal.
        QSignalSpy exits(&f.tray, &TrayController::exitRequested);
        f.window.close();
        EXPECT_FALSE(f.window.isVisible());
        EXPECT_EQ(exits.size(), c.programEnds ? 1 : 0);
        EXPECT_EQ(f.audio.stops, c.programEnds ? 1 : 0);
        // A window that was only hidden must still be reachable through the icon.
        if (!c.programEnds) {
            f.tray.handleActivation(QSystemTrayIcon::Trigger);
            EXPECT_TRUE(f.window.isVisible());
        }
    }
}

TEST(TrayController, ExitCommandEndsTheProgramEvenWithCloseToTrayOn)
{
    Fixture f(true);
    ASSERT_TRUE(f.tray.closeToTray());
    QSignalSpy exits(&f.tray, &TrayController::exitRequested);
    f.tray.exitAction().trigger();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(f.audio.stops, 1);
    EXPECT_FALSE(f.tray.iconShown());
    EXPECT_FALSE(f.window.isVisible());
    // A close arriving while the program ends does not run the way out twice.
    f.window.close();
    EXPECT_EQ(f.audio.stops, 1);
    EXPECT_EQ(exits.size(), 1);
}

// Both instances live in this process under a name carrying its id, so parallel runs do not meet.
// The first finds nobody to activate and listens; the second then reaches it.
TEST(SingleInstance, ALaterStartAsksTheRunningOneForItsWindow)
{
    const QString name = QStringLiteral("quorlin-test-%1.instance").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    EXPECT_FALSE(running.activateRunningInstance());
    ASSERT_TRUE(running.listen());
    QSignalSpy requests(&running, &SingleInstance::activationRequested);

    SingleInstance later(name);
    EXPECT_TRUE(later.activateRunningInstance());
    // The request arrives through the event loop, so the signal count is awaited, not read at
    // once.
    EXPECT_TRUE(test::processEventsUntil([&] { return requests.size() == 1; }));
}

} // namespace
} // namespace quorlin::host

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
