// The program: the only place that knows both the host and the application logic. It
// serves the two channels, loads the logic's views into the main window, and adds the
// tray icon. Every way out stops capture so the other programs get their volume back.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "app/net/tls_library.h"
#include "app/ui/quorlin_app.h"
#include "app/ui/quorlin_app_state.h"
#include "app/ui/session_remote.h"
#include "app/update/app_version.h"
#include "channel/messenger.h"
#include "channel/qt/main_thread_executor.h"
#include "host/audio/system_audio.h"
#include "host/audio_event_sink.h"
#include "host/host_channels.h"
#include "host/host_volumes.h"
#include "host/platform_services.h"
#include "host/program/command_line.h"
#include "host/program/graphics_backend.h"
#include "host/program/native_window.h"
#include "host/program/session_command.h"
#include "host/program/single_instance.h"
#include "host/program/termination_signals.h"
#include "host/program/tray_controller.h"

Q_IMPORT_QML_PLUGIN(QuorlinPlugin)

// Start-up milestones, for measurements: QT_LOGGING_RULES="quorlin.startup.debug=true".
Q_LOGGING_CATEGORY(lcStartup, "quorlin.startup", QtWarningMsg)

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quorlin/icons/quorlin-%1.png").arg(size), QSize(size, size));
    return icon;
}

// The logic receives the arguments after the program name, as text.
QStringList logicArguments()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

// Maps the window fully transparent and makes it opaque once its first frame is on
// screen, so it never shows up empty. Where the window system has no opacity the
// window simply appears at once.
void showOnFirstFrame(QQuickWindow* window)
{
    window->setOpacity(0.0);
    auto shown = std::make_shared<bool>(false);
    // Queued: frames swapped before the first call arrives must not repeat it.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, shown] {
            if (std::exchange(*shown, true))
                return;
            window->setOpacity(1.0);
            qCDebug(lcStartup) << "first frame";
        },
        Qt::QueuedConnection);
    window->show();
}

// Waits for `ending`, then lets a waiting loop go.
QCoro::Task<> signalWhenEnded(QCoro::Task<> ending, std::shared_ptr<bool> ended, QPointer<QEventLoop> loop)
{
    co_await ending;
    *ended = true;
    if (loop)
        loop->quit();
}

// A session still running at exit ends as a stop would end it: the studio connection is
// closed with its normal close code and capture is stopped. The program's event loop has
// already returned, so a loop of its own carries that work, for two seconds at most.
void endRunningSession(quorlin::ui::QuorlinAppState& state)
{
    QEventLoop loop;
    auto ended = std::make_shared<bool>(false);
    QTimer::singleShot(std::chrono::seconds(2), &loop, &QEventLoop::quit);
    signalWhenEnded(state.endSession(), ended, &loop);
    if (!*ended)
        loop.exec();
}

// The tray's session and caption overlay items and the commands of later starts reach
// the logic through `remote`; a start refused for a missing key brings the window up.
void connectSessionRemote(quorlin::ui::SessionRemote& remote, quorlin::host::TrayController& tray,
                          quorlin::host::SingleInstance& instance)
{
    using quorlin::ui::SessionRemote;
    const auto refresh = [&remote, &tray] {
        tray.setSessionAction(remote.actionText(), remote.actionEnabled());
        tray.setOverlayActions(remote.overlayText(), remote.overlayShown(), remote.clickThroughText(),
                               remote.clickThrough(), remote.overlayReady());
    };
    QObject::connect(&remote, &SessionRemote::actionChanged, &tray, refresh);
    refresh();
    QObject::connect(&tray, &quorlin::host::TrayController::sessionToggleRequested, &remote,
                     [&remote] { remote.run(quorlin::channel::SessionCommand::Toggle); });
    QObject::connect(&tray, &quorlin::host::TrayController::overlayShownRequested, &remote,
                     &SessionRemote::setOverlayShown);
    QObject::connect(&tray, &quorlin::host::TrayController::clickThroughRequested, &remote,
                     &SessionRemote::setClickThrough);
    QObject::connect(&instance, &quorlin::host::SingleInstance::commandReceived, &remote, &SessionRemote::run);
    QObject::connect(&remote, &SessionRemote::windowWanted, &tray, &quorlin::host::TrayController::showWindow);
}

} // namespace

int main(int argc, char** argv)
{
    quorlin::net::keepTlsLibraryUntilProcessEnd();
    // On Windows: output reaches the console the program was started from; COM on this thread.
    const auto nativeProcess = quorlin::host::prepareNativeProcess();
    // Answered before anything else: no display, settings, keyring or running instance is needed.
    switch (quorlin::host::readCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
    case quorlin::host::CommandLineRequest::Help:
        std::fputs(quorlin::host::usageText().c_str(), stdout);
        return 0;
    case quorlin::host::CommandLineRequest::Version:
        std::fputs(quorlin::host::versionText(quorlin::appVersion).c_str(), stdout);
        return 0;
    case quorlin::host::CommandLineRequest::Run:
        break;
    }

    QApplication::setApplicationName(QStringLiteral("Quorlin"));
    QApplication::setDesktopFileName(QStringLiteral("quorlin"));
    // The Secret Service answers on GLib's main context, which only Qt's GLib event loop runs.
    qunsetenv("QT_NO_GLIB");
    QApplication application(argc, argv);
    // The window may be hidden in the tray; only the exit command or closing ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    // --toggle, --start and --stop go to the running program; without them it shows its window.
    const auto sessionCommand = quorlin::host::sessionCommand(logicArguments());
    quorlin::host::SingleInstance instance(quorlin::host::SingleInstance::defaultName());
    if (instance.handOverToRunningInstance(sessionCommand))
        return 0;

    quorlin::host::chooseGraphicsBackend();
    const QIcon icon = programIcon();
    QApplication::setWindowIcon(icon);
    quorlin::ui::prepareApplication();

    quorlin::channel::Messenger messenger(quorlin::channel::qtMainThreadExecutor(&application));
    const std::unique_ptr<quorlin::host::PlatformServices> services = quorlin::host::createPlatformServices();
    quorlin::host::HostVolumes volumes;
    quorlin::host::AudioEventSink audioSink;
    const std::unique_ptr<quorlin::host::AudioControl> audio = quorlin::host::createSystemAudio(volumes, audioSink);
    quorlin::host::HostChannels channels(*services, *audio, volumes, audioSink);
    channels.registerChannels(messenger);

    quorlin::host::TrayController tray(*audio);
    channels.setWindow(&tray);
    QObject::connect(&tray, &quorlin::host::TrayController::exitRequested, &application,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&instance, &quorlin::host::SingleInstance::activationRequested, &tray,
                     &quorlin::host::TrayController::showWindow);
    quorlin::host::quitOnTerminationSignals(&application);

    int exitCode = 1;
    {
        quorlin::ui::QuorlinAppState state(messenger);
        state.setArguments(logicArguments());
        QQmlApplicationEngine engine;
        quorlin::ui::SessionRemote remote(state);
        connectSessionRemote(remote, tray, instance);
        // A start that found no running program carries out its own command once ready.
        if (sessionCommand)
            remote.run(*sessionCommand);
        QQuickWindow* window = quorlin::ui::loadMainWindow(engine, state);
        if (window) {
            tray.attachWindow(window);
            tray.addIcon(icon, quorlin::ui::QuorlinAppState::windowTitle());
            window->setIcon(icon);
            quorlin::host::placeMainWindow(*window);
            showOnFirstFrame(window);
            exitCode = QApplication::exec();
        }
        // From here on a new start runs on its own: this instance no longer shows windows.
        instance.release();
        endRunningSession(state);
        tray.attachWindow(nullptr);
        channels.setWindow(nullptr);
    }
    // What the ended session left to be deleted later (its network managers, whose threads
    // must stop before the application goes) is deleted now; no event loop runs any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    audio->stopCapture();
    return exitCode; // destroying the audio cuts off the clip that is playing
}
