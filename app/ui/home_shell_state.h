#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/engine/transcript_line.h"
#include "app/ui/transcript_model.h"
#include "channel/qt/method_channel.h"

namespace quorlin::ui {

// The shell's state: the page shown, the user-interface side of a dubbing session
// (status, error, transcript) and the navigation. Lives as long as the shell; a
// change of interface language keeps all of it. Main thread only.
class HomeShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application state")

    // The page in the page area.
    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    // The key of the page element: "home", "history" or "settings".
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    // The title of the current page in the interface language.
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    // True when the interface language is Persian.
    Q_PROPERTY(bool fa READ fa NOTIFY faChanged)
    // One-line session status for the live page.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The last error without its "Exception: " prefix; "" when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // True from a start request until the engine's start has finished.
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    // True while a dubbing session runs.
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    // The transcript, newest first, at most 60 lines.
    Q_PROPERTY(quorlin::ui::TranscriptModel* lines READ lines CONSTANT)

public:
    enum Page { Home, History, Settings };
    Q_ENUM(Page)

    HomeShellState(AppController& app, channel::Messenger& messenger, QObject* parent = nullptr);
    ~HomeShellState() override;

    Page page() const { return page_; }
    QString pageKey() const;
    QString pageTitle() const { return title(page_); }
    bool fa() const;
    const QString& status() const { return status_; }
    const QString& error() const { return error_; }
    bool starting() const { return starting_; }
    bool live() const { return live_; }
    TranscriptModel* lines() { return &lines_; }
    AppController& app() { return app_; }
    const channel::MethodChannel& platform() const { return platform_; }

    Q_INVOKABLE void go(quorlin::ui::HomeShellState::Page page);
    Q_INVOKABLE QString title(quorlin::ui::HomeShellState::Page page) const;
    // The text for the interface language.
    Q_INVOKABLE QString tr(const QString& english, const QString& persian) const;
    // Asks the host to open the address; a failure sets the error.
    Q_INVOKABLE void openWebsite(const QString& url);

    // Ends the shell: later results of asynchronous work are dropped.
    void dispose();
    bool disposed() const { return disposed_; }

    // The session's side of the state, for the live dubbing page's actions.
    void addLine(TranscriptLine line);
    void setStatus(const QString& status);
    // Shows the failure text; a leading "Exception: " is removed.
    void setError(const QString& error);
    void setStarting(bool starting);
    void setLive(bool live);
    // Shows that the host could not open a web address.
    void reportBrowserFailure();

signals:
    void pageChanged();
    void pageTitleChanged();
    void faChanged();
    void statusChanged();
    void errorChanged();
    void startingChanged();
    void liveChanged();

private:
    void onPreferencesChanged();

    AppController& app_;
    channel::MethodChannel platform_;
    AppController::ListenerId listener_ = 0;
    bool lastFa_ = false;
    Page page_ = Home;
    QString status_;
    QString error_;
    bool starting_ = false;
    bool live_ = false;
    bool disposed_ = false;
    TranscriptModel lines_;
};

} // namespace quorlin::ui
