// GoogleTest main that runs every test inside a QCoreApplication, so tests can use
// Qt's event loop, timers and coroutines.
#include <QCoreApplication>
#include <gmock/gmock.h>

#include "app/net/tls_library.h"

int main(int argc, char** argv)
{
    quorlin::net::keepTlsLibraryUntilProcessEnd();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program's event loop does when it ends: objects left to be deleted later
    // (network managers whose threads may still be connecting) go before the application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
