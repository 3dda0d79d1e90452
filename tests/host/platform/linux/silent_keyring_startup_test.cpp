// Start-up of the real host and logic against a Secret Service that never answers
// (tests/support/silent_secret_service.py holds its name on a private D-Bus session).

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>

#include "app/ui/quorlin_app_state.h"
#include "channel/qt/main_thread_executor.h"
#include "host/audio_event_sink.h"
#include "host/host_channels.h"
#include "host/platform/linux/linux_platform_services.h"
#include "tests/host/host_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

namespace quorlin::host {
namespace {

using quorlin::test::processEventsUntil;

TEST(SilentKeyringStartupTest, TheWindowKeepsRunningAndStartUpEndsWithTheKeysUnsetAndABanner)
{
    // Without GLib dispatching inside Qt's loop, D-Bus traffic would not be handled and the test
    // would not exercise the real start-up path.
    ASSERT_TRUE(QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        << "the Secret Service answers on GLib's main context, which Qt's GLib event loop runs";
    QTemporaryDir config;
    // Set before the services and the app state exist, so nothing in this test can pick up the
    // user's own configuration folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    channel::Messenger messenger(channel::qtMainThreadExecutor(QCoreApplication::instance()));
    LinuxPlatformServices services("/usr/bin/quorlin");
    test::Log log;
    test::RecordingAudio audio(log);
    HostVolumes volumes;
    AudioEventSink audioSink;
    HostChannels channels(services, audio, volumes, audioSink);
    channels.registerChannels(messenger);

    // The keyring's time limit runs on this clock, so it passes only when the test advances it and
    // no real waiting is needed.
    quorlin::test::ManualClock clock;
    ui::QuorlinAppState state(messenger,
                              AppController::Options{config.path(), [] { return QStringLiteral("en_US"); }, &clock});
    int beats = 0;
    QTimer heartbeat;
    // The timer fires from the main thread's event loop, so a blocking wait for the keyring would
    // stop the count.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);

    state.start();
    // The logic starts timing the keyring when it asks for the first key.
    ASSERT_TRUE(processEventsUntil([&] { return clock.activeTimerCount() == 1; }));
    // Counting starts again from here, so beats from before the request cannot satisfy the check.
    // Five more at 10 ms each take about 50 ms.
    const int beatsWhileAsking = beats;
    ASSERT_TRUE(processEventsUntil([&] { return beats >= beatsWhileAsking + 5; }))
        << "the main thread must keep running while the keyring is silent";
    EXPECT_FALSE(state.initialized());

    // Advancing by exactly the limit must be enough; one timer covers the whole wait.
    clock.advance(LocalAppStore::secretAnswerLimit);
    ASSERT_TRUE(processEventsUntil([&] { return state.initialized(); })) << "start-up ends once the limit passes";
    // The unanswered key ends up empty, and the error text is what tells the user this was a
    // silent keyring rather than a key never entered.
    EXPECT_EQ(state.controller().googleCloudApiKey(), "");
    EXPECT_THAT(state.session()->error().toStdString(), testing::StartsWith("The system keyring did not answer"));
}

} // namespace
} // namespace quorlin::host
