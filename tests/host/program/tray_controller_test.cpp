// The tray menu and the close behaviour, on a real window without a tray.
#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>
#include <gmock/gmock.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "host/program/session_command.h"
#include "host/program/single_instance.h"
#include "host/program/tray_controller.h"
#include "tests/support/run_task.h"

namespace quorlin::host {
namespace {

using channel::SessionCommand;

// Makes this test binary act as a helper process instead of running tests. The lock test passes it
// and main looks for it, so both use this one constant.
const QString dieHoldingLock = QStringLiteral("--die-holding-lock");

// Counts only the two capture calls, which is how the tests tell whether the tray ended the
// session's capture; the other calls are ignored.
class RecordingAudio : public AudioControl {
public:
    void startCapture() override { ++starts; }
    void stopCapture() override { ++stops; }
    void applySourceVolume(float) override {}
    void playPcm(const std::vector<std::uint8_t>&, std::int32_t, float) override {}
    void openPcmStream(float) override {}
    void appendPcmStream(const std::vector<std::uint8_t>&) override {}
    void finishPcmStream() override {}
    int starts = 0;
    int stops = 0;
};

// Replaces the real showing of the icon with a fixed result, so no system tray is needed. Passing
// false plays the case where the icon could not be added.
TrayController::IconPresenter presenter(bool shown)
{
    return [shown](QSystemTrayIcon&) { return shown; };
}

struct Fixture {
    explicit Fixture(bool iconShown) : tray(audio, presenter(iconShown))
    {
        window.resize(200, 100);
        tray.attachWindow(&window);
        tray.addIcon(QIcon(), QStringLiteral("کورلین | Quorlin"));
        window.show();
    }
    // The tray comes last because it is built from audio and holds on to the window it is given;
    // being destroyed first, it never outlives either of them.
    RecordingAudio audio;
    QWindow window;
    TrayController tray;
};

// Stands in for the program's Persian catalogue, for the two texts the menu owns.
class PersianMenuTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // An installed translator is asked for texts from the whole application. A null string
        // means it has no translation, and Qt then goes on to the next translator or the source
        // text.
        if (QByteArray(context) != "Quorlin")
            return {};
        if (QByteArray(source) == "Show Quorlin")
            return QStringLiteral("نمایش کورلین");
        if (QByteArray(source) == "Quit Quorlin")
            return QStringLiteral("خروج از برنامه");
        return {};
    }
    // No catalogue is loaded, so the base class would report itself empty, and installTranslator
    // sends no language change for an empty translator.
    bool isEmpty() const override { return false; }
};

TEST(TrayController, MenuIsShowSessionOverlaySeparatorExitInTheInterfaceLanguage)
{
    RecordingAudio audio;
    TrayController tray(audio, presenter(false));
    const QList<QAction*> actions = tray.menu().actions();
    // An assertion that stops the test, because the indexes below rely on all six entries being
    // there.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show Quorlin"));
    EXPECT_EQ(actions[1], &tray.sessionAction());
    EXPECT_EQ(actions[2], &tray.overlayAction());
    EXPECT_EQ(actions[3], &tray.clickThroughAction());
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->text(), QStringLiteral("Quit Quorlin"));

    // A language chosen while the menu exists reaches it, and so does the way back.
    PersianMenuTexts persian;
    QCoreApplication::installTranslator(&persian);
    // QApplication passes a language change on to top-level widgets as posted events, so the menu
    // may keep its old texts until events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("نمایش کورلین"));
    EXPECT_EQ(actions[5]->text(), QStringLiteral("خروج از برنامه"));
    QCoreApplication::removeTranslator(&persian);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show Quorlin"));
}

// The session item shows what the program gives it and asks for a toggle when chosen;
// it stays disabled until the program has said what it is.
TEST(TrayController, SessionItemAsksForAToggle)
{
    RecordingAudio audio;
    TrayController tray(audio, presenter(false));
    QSignalSpy toggles(&tray, &TrayController::sessionToggleRequested);
    EXPECT_FALSE(tray.sessionAction().isEnabled());
    // Also enables the action. Triggering a disabled action emits nothing, so without this the
    // toggle below would not be counted.
    tray.setSessionAction(QStringLiteral("Stop dubbing"), true);
    EXPECT_EQ(tray.sessionAction().text(), QStringLiteral("Stop dubbing"));
    tray.sessionAction().trigger();
    EXPECT_EQ(toggles.size(), 1);
    EXPECT_EQ(audio.starts + audio.stops, 0) << "the session, not the tray, drives capture";
}

// The overlay's switches: checked as the program says, and a flip asks for the other state
// (letting clicks through is undone here when the overlay itself takes no clicks).
TEST(TrayController, OverlaySwitchesAskForTheOtherState)
{
    RecordingAudio audio;
    TrayController tray(audio, presenter(false));
    QSignalSpy shown(&tray, &TrayController::overlayShownRequested);
    QSignalSpy clickThrough(&tray, &TrayController::clickThroughRequested);
    EXPECT_FALSE(tray.clickThroughAction().isEnabled());
    tray.setOverlayActions(QStringLiteral("Captions over other windows"), true,
                           QStringLiteral("Let clicks through them"), true, true);
    EXPECT_TRUE(tray.overlayAction().isChecked());
    EXPECT_TRUE(tray.clickThroughAction().isChecked());
    // Triggering a checkable action flips its mark. Both switches were set to checked, so each
    // request must carry false.
    tray.clickThroughAction().trigger();
    tray.overlayAction().trigger();
    ASSERT_EQ(clickThrough.size(), 1);
    EXPECT_FALSE(clickThrough[0][0].toBool());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0][0].toBool());
}

TEST(TrayController, ShowCommandAndIconClicksBringTheHiddenWindowBack)
{
    Fixture f(true);
    // Hides the window before each action, so a visible window afterwards can only be the work of
    // that action.
    const auto reopen = [&](const std::function<void()>& action) {
        f.window.hide();
        action();
        return f.window.isVisible();
    };
    EXPECT_TRUE(reopen([&] { f.tray.showAction().trigger(); }));
    EXPECT_TRUE(reopen([&] { f.tray.handleActivation(QSystemTrayIcon::Trigger); }));
    EXPECT_TRUE(reopen([&] { f.tray.handleActivation(QSystemTrayIcon::DoubleClick); }));
    // The context activation is a request for the menu and must leave the window hidden.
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
    // The last row is the reason the icon matters: close to tray is on, but with no icon nothing
    // could bring a hidden window back, so closing has to end the program, giving one exit request
    // and one stop.
    const Case cases[] = {
        {"fresh start: close to tray is on", true, true, false},
        {"close to tray turned off", true, false, true},
        {"adding the icon failed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.iconShown);
        EXPECT_EQ(f.tray.iconShown(), c.iconShown);
        // Only the off state is set by hand; the other rows depend on close to tray being on from
        // the start.
        if (!c.closeToTray)
            f.tray.setCloseToTray(false);
        QSignalSpy exits(&f.tray, &TrayController::exitRequested);
        f.window.close();
        // The window disappears in every row. Hiding and ending are told apart by the exit signal
        // and the stop count that follow.
        EXPECT_FALSE(f.window.isVisible());
        EXPECT_EQ(exits.size(), c.programEnds ? 1 : 0);
        EXPECT_EQ(f.audio.stops, c.programEnds ? 1 : 0);
        if (!c.programEnds) {
            f.tray.handleActivation(QSystemTrayIcon::Trigger);
            EXPECT_TRUE(f.window.isVisible());
        }
    }
}

TEST(TrayController, ExitCommandEndsTheProgramEvenWithCloseToTrayOn)
{
    Fixture f(true);
    // If close to tray were off, the exit below would not show that the command overrides it.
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

// A start on a thread of its own, as another process would be: it waits for the
// running instance's answer, which comes from this thread's event loop.
std::future<bool> startElsewhere(const QString& name)
{
    // The instance is created, used and destroyed on the worker thread, and the name is copied
    // into it, so nothing is shared with the caller.
    return std::async(std::launch::async, [name] { return SingleInstance(name).handOverToRunningInstance(); });
}

bool handedOver(std::future<bool> start)
{
    // Polls with a zero wait while events run. Calling get() straight away would block this
    // thread, whose event loop has to answer the other start. If the start does not finish, the
    // result is false and get() is not reached.
    const bool ended =
        test::processEventsUntil([&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return ended && start.get();
}

TEST(SingleInstance, ALaterStartAsksTheRunningOneForItsWindowUntilItIsReleased)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("quorlin.instance"));
    SingleInstance running(name);
    // Returning false means that no other instance answered and this one now holds the name, so
    // later starts reach it. The rest of the test depends on that.
    ASSERT_FALSE(running.handOverToRunningInstance());
    QSignalSpy requests(&running, &SingleInstance::activationRequested);

    EXPECT_TRUE(handedOver(startElsewhere(name)));
    EXPECT_EQ(requests.size(), 1);

    // Released while ending: the next start runs on its own, and later ones ask it.
    running.release();
    SingleInstance next(name);
    EXPECT_FALSE(next.handOverToRunningInstance());
    QSignalSpy nextRequests(&next, &SingleInstance::activationRequested);
    EXPECT_TRUE(handedOver(startElsewhere(name)));
    EXPECT_EQ(nextRequests.size(), 1);
    // The count of the released instance stays at 1, so the second request went to its successor
    // alone.
    EXPECT_EQ(requests.size(), 1);
}

// A first start that runs, and what later starts ask of it.
class RunningInstance : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(running.handOverToRunningInstance()); }

    // Declared first so that it is destroyed last: the running instance lets go of its files
    // before the folder is removed.
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("quorlin.instance"));
    SingleInstance running{name};
    QSignalSpy shows{&running, &SingleInstance::activationRequested};
    QSignalSpy commands{&running, &SingleInstance::commandReceived};
};

// A start with a session command hands it over instead of asking for the window.
TEST_F(RunningInstance, ALaterStartHandsItsSessionCommandOver)
{
    for (const SessionCommand command : {SessionCommand::Toggle, SessionCommand::Stop}) {
        // Copies the member into the lambda, so the worker thread does not reach into the fixture.
        // The future is handed over at once, so the two commands are sent strictly one after the
        // other.
        EXPECT_TRUE(handedOver(std::async(std::launch::async, [name = name, command] {
            return SingleInstance(name).handOverToRunningInstance(command);
        })));
    }
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0][0].value<SessionCommand>(), SessionCommand::Toggle);
    EXPECT_EQ(commands[1][0].value<SessionCommand>(), SessionCommand::Stop);
    EXPECT_EQ(shows.size(), 0);
}

// What another version of the program may send: each request is answered, a command's
// word is carried out and any other word does nothing.
TEST_F(RunningInstance, ThePeersWordsAreReadAsCommandsAndOthersAnsweredAndIgnored)
{
    struct Case {
        const char* request;
        int shows, commands;
    };
    // The counts are running totals over all rows, not per request. "start" makes one command,
    // "open" and the capitalised "Stop" add nothing, "show" raises the window requests to 1, and
    // "stop" brings the commands to 2.
    const Case cases[] = {{"start\n", 0, 1}, {"open\n", 0, 1}, {"Stop\n", 0, 1}, {"show\n", 1, 1}, {"stop\n", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const QByteArray request(c.request);
        auto answered = std::async(std::launch::async, [name = name, request] {
            QLocalSocket socket;
            socket.connectToServer(name);
            socket.write(request);
            QByteArray answer;
            // The answer may arrive in pieces, so reading goes on until the newline or until five
            // seconds pass with no data.
            while (!answer.contains('\n') && socket.waitForReadyRead(5000))
                answer += socket.readAll();
            return answer;
        });
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // Each request gets the same answer, whether its word was carried out or ignored.
        EXPECT_EQ(answered.get(), QByteArrayLiteral("shown\n"));
        EXPECT_EQ(shows.size(), c.shows);
        EXPECT_EQ(commands.size(), c.commands);
    }
    EXPECT_EQ(commands[0][0].value<SessionCommand>(), SessionCommand::Start);
    EXPECT_EQ(commands[1][0].value<SessionCommand>(), SessionCommand::Stop);
}

TEST(SessionCommand, TheLastOfTheThreeOptionsCounts)
{
    struct Case {
        QStringList arguments;
        std::optional<SessionCommand> command;
    };
    // The last option wins here, while readCommandLine lets the first of help and version decide.
    // Unknown words are skipped, so "--stop --open" still means Stop, and nothing after "--" is
    // read.
    const Case cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("--toggle")}, SessionCommand::Toggle},
        {{QStringLiteral("--start")}, SessionCommand::Start},
        {{QStringLiteral("--stop")}, SessionCommand::Stop},
        {{QStringLiteral("--start"), QStringLiteral("--stop")}, SessionCommand::Stop},
        {{QStringLiteral("--stop"), QStringLiteral("--open")}, SessionCommand::Stop},
        {{QStringLiteral("-toggle"), QStringLiteral("toggle"), QStringLiteral("--toggles"), QStringLiteral("---toggle"),
          QStringLiteral("--Toggle")},
         std::nullopt},
        {{QStringLiteral("--"), QStringLiteral("--start")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(sessionCommand(c.arguments), c.command);
    }
}

TEST(SingleInstance, AStartThatMeetsAnInstanceAsItEndsRunsOnItsOwn)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("quorlin.instance"));
    // The ending instance: it has taken the connection but closes without answering.
    QLocalServer ending;
    // A bare server on the instance's name makes the new start connect to it as if an instance
    // were running.
    ASSERT_TRUE(ending.listen(name));
    auto start = startElsewhere(name);
    // Waits for the connection first; closing any earlier would test a start that finds nobody,
    // not one that is dropped halfway.
    ASSERT_TRUE(test::processEventsUntil([&] { return ending.hasPendingConnections(); }));
    std::unique_ptr<QLocalSocket> taken(ending.nextPendingConnection());
    // The listener closes before the connection is dropped, so a start that tries again no longer
    // finds a server under this name.
    ending.close();
    taken->abort();

    EXPECT_FALSE(handedOver(std::move(start)));
}

TEST(SingleInstance, ALockLeftByAStartThatDiedIsTakenOver)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("quorlin.instance"));
    const QString lock = name + QStringLiteral(".lock");
    // Blocks until the helper has exited, so the holder of the lock is certainly dead by the next
    // line. The result 0 confirms that it did obtain the lock.
    ASSERT_EQ(QProcess::execute(QCoreApplication::applicationFilePath(), {dieHoldingLock, lock}), 0);
    ASSERT_TRUE(QFile::exists(lock));

    SingleInstance first(name);
    EXPECT_FALSE(first.handOverToRunningInstance());
    // A start must not leave the lock file behind, whether it took over a stale one or made its
    // own.
    EXPECT_FALSE(QFile::exists(lock)) << "the start went on without the lock";
    EXPECT_TRUE(handedOver(startElsewhere(name)));
}

} // namespace
} // namespace quorlin::host

int main(int argc, char** argv)
{
    // Helper: takes the lock file and dies holding it, as a start that crashed would.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == quorlin::host::dieHoldingLock) {
        QLockFile lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.lock())
            return 1;
        // Ends the process without running destructors. A normal return would destroy the
        // QLockFile, which unlocks and removes the file the test needs to find.
        std::_Exit(0);
    }
    // Has to be set before QApplication is constructed, because that is when Qt picks its platform
    // plugin. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
