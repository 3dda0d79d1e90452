// Writes settings.json in the given folder over and over, with contents of varying
// length, until it is killed. Prints "ready" once the first write has finished.

#include <cstdio>

#include <QCoreApplication>

#include "app/core/app_preferences.h"
#include "app/core/local_app_store.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/fake_platform_host.h"

namespace {

quorlin::AppPreferences preferencesNumber(int i)
{
    quorlin::AppPreferences preferences;
    preferences.customModel = QString(1 + (i * 7919) % 20000, QChar('a' + i % 26));
    preferences.originalVolume = i;
    return preferences;
}

QCoro::Task<> writeForever(quorlin::LocalAppStore* store)
{
    co_await store->initialize();
    for (int i = 0;; ++i) {
        co_await store->writeSettings(preferencesNumber(i).toJson());
        if (i == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    quorlin::channel::Messenger messenger(quorlin::channel::qtMainThreadExecutor(&app));
    quorlin::test::FakePlatformHost host(messenger, argv[1]);
    quorlin::SystemClock clock;
    quorlin::LocalAppStore store(messenger, QString::fromLocal8Bit(argv[1]), clock);
    writeForever(&store);
    return app.exec();
}
