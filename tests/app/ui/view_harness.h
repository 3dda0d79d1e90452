#pragma once

// The real main window with real state objects over a fake host, on the offscreen
// platform: for the view tests and the screenshot tool.

#include <memory>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include "app/ui/quorlin_app.h"
#include "app/ui/quorlin_app_state.h"
#include "channel/qt/main_thread_executor.h"
#include "tests/support/fake_platform_host.h"
#include "tests/support/run_task.h"

namespace quorlin::test {

// The text an item shows; "<missing>" when there is no item.
inline QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

struct HarnessOptions {
    QString localeName = QStringLiteral("en_US");
    // Without a host every request is answered "not implemented".
    bool withHost = true;
    // The folder the host names, relative to a temporary folder; empty for the folder itself.
    QString dataFolder;
    // Used when the host names no usable folder.
    QString fallbackDirectory;
};

class ViewHarness {
public:
    explicit ViewHarness(HarnessOptions options = {})
        : messenger_(channel::qtMainThreadExecutor(QCoreApplication::instance()))
    {
        const QString data = options.dataFolder.isEmpty() ? folder_.path() : folder_.filePath(options.dataFolder);
        if (options.withHost)
            host = std::make_unique<FakePlatformHost>(messenger_, data.toStdString());
        AppController::Options controllerOptions;
        controllerOptions.fallbackDirectory =
            options.fallbackDirectory.isEmpty() ? folder_.path() : options.fallbackDirectory;
        const QString locale = options.localeName;
        controllerOptions.systemLocaleName = [locale] { return locale; };
        state = std::make_unique<ui::QuorlinAppState>(messenger_, std::move(controllerOptions));
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window = ui::loadMainWindow(*engine_, *state);
        if (window) {
            turnAnimationsOff();
            window->resize(1280, 720);
            window->show();
        }
    }

    ~ViewHarness()
    {
        engine_.reset();
        state.reset();
    }

    // Ends the window and the state objects, as the program's exit does.
    void closeShell()
    {
        engine_.reset();
        state.reset();
        window = nullptr;
    }

    QString folder() const { return folder_.path(); }
    channel::Messenger& messenger() { return messenger_; }

    bool waitForShell()
    {
        return processEventsUntil([this] { return find("shell") != nullptr; });
    }

    ui::ShellState& shell() { return *state->shell(); }
    ui::LiveSessionState& session() { return *state->session(); }

    void setLanguage(const char* language)
    {
        AppPreferences preferences = state->controller().preferences();
        preferences.interfaceLanguage = QString::fromLatin1(language);
        runTask(state->controller().updatePreferences(preferences));
        settle();
    }

    void resize(int width, int height = 720)
    {
        window->resize(width, height);
        settle();
    }

    // Lets posted work run and the layouts take their places. With animations off every
    // change shows at once, so there is nothing else to wait for.
    void settle()
    {
        QCoreApplication::processEvents();
        QQuickTest::qWaitForPolish(window);
    }

    // The first item with this object name that is visible, else the first one at all.
    QQuickItem* find(const QString& objectName) const
    {
        QQuickItem* hidden = nullptr;
        QQuickItem* visible = search(window ? window->contentItem() : nullptr, objectName, hidden);
        return visible ? visible : hidden;
    }

    static QQuickItem* findIn(QQuickItem* root, const QString& objectName)
    {
        QQuickItem* hidden = nullptr;
        QQuickItem* visible = search(root, objectName, hidden);
        return visible ? visible : hidden;
    }

    QList<QQuickItem*> findAll(const QString& objectName) const
    {
        QList<QQuickItem*> found;
        collect(window ? window->contentItem() : nullptr, objectName, found);
        return found;
    }

    std::unique_ptr<FakePlatformHost> host;
    std::unique_ptr<ui::QuorlinAppState> state;
    QQuickWindow* window = nullptr;

private:
    // Through the main window's own imports, where the theme is known by name.
    void turnAnimationsOff()
    {
        QQmlExpression expression(qmlContext(window), window, QStringLiteral("Theme.animated = false"));
        expression.evaluate();
        if (expression.hasError())
            qFatal("ViewHarness: %s", qPrintable(expression.error().toString()));
    }

    static QQuickItem* search(QQuickItem* item, const QString& name, QQuickItem*& hidden)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name) {
            if (item->isVisible())
                return item;
            if (!hidden)
                hidden = item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = search(child, name, hidden))
                return found;
        }
        return nullptr;
    }

    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, found);
    }

    QTemporaryDir folder_;
    channel::Messenger messenger_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

} // namespace quorlin::test
