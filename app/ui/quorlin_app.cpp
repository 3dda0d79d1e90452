/*
 * Applies the process-wide Qt settings, then loads the QML main window and hands it the
 * application state as an initial property. Only the state's address reaches the engine, so the
 * state has to outlive the window.
 */
#include "app/ui/quorlin_app.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app/ui/icon_image_provider.h"
#include "app/ui/quorlin_app_state.h"
#include "app/update/app_version.h"

namespace quorlin::ui {

void prepareApplication()
{
    QCoreApplication::setApplicationVersion(QString::fromLatin1(appVersion));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Without Segoe UI, Latin text falls back to Noto Sans and Persian to Noto Sans Arabic.
    QFont::insertSubstitutions(
        QStringLiteral("Segoe UI"),
        {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")});
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, QuorlinAppState& state)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(QStringLiteral("icons"), new IconImageProvider);
    // Must come before load(), which creates the root object with these properties.
    engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&state)}});
    QObject::connect(&state, &QuorlinAppState::interfaceLanguageChanged, &engine, &QQmlEngine::retranslate);
    engine.load(QUrl(QStringLiteral("qrc:/Quorlin/Main.qml")));
    const QList<QObject*> roots = engine.rootObjects();
    // A failed load leaves no root object; a root that is not a window gives nullptr through the
    // cast below.
    if (roots.isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(roots.constFirst());
}

} // namespace quorlin::ui
