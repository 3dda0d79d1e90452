// The entry of the view tests: the offscreen platform, the program's own application
// settings and the static QML module of the views.
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <gmock/gmock.h>

#include "app/net/tls_library.h"
#include "app/ui/quorlin_app.h"

Q_IMPORT_QML_PLUGIN(QuorlinPlugin)

int main(int argc, char** argv)
{
    quorlin::net::keepTlsLibraryUntilProcessEnd();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    quorlin::ui::prepareApplication();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
