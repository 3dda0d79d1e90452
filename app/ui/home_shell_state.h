#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/engine/live_dubbing_engine.h"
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
    // The last error as the user reads it; "" when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // True from a start request until the engine's start has finished.
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    // True while the current engine runs (from the moment its start begins).
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    // The transcript, newest first, at most 60 lines.
    Q_PROPERTY(quorlin::ui::TranscriptModel* lines READ lines CONSTANT)

    // The preferences the live page shows; they follow every change of the record.
    Q_PROPERTY(QString sourceLanguageLabel READ sourceLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(QString targetLanguageLabel READ targetLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool dubbingEnabled READ dubbingEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(double originalVolume READ originalVolume NOTIFY preferencesChanged)
    Q_PROPERTY(double dubbedVolume READ dubbedVolume NOTIFY preferencesChanged)
    // The product's web page, opened by the live page's "Website" button.
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
    // The program's name beside the sidebar's mark, Persian in both interface languages.
    Q_PROPERTY(QString programName READ programName CONSTANT)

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

    QString sourceLanguageLabel() const;
    QString targetLanguageLabel() const;
    bool subtitlesEnabled() const { return app_.preferences().subtitlesEnabled; }
    bool dubbingEnabled() const { return app_.preferences().dubbingEnabled; }
    double originalVolume() const { return app_.preferences().originalVolume; }
    double dubbedVolume() const { return app_.preferences().dubbedVolume; }
    static QString websiteUrl();
    static QString programName();

    // Where the engines of this shell meet the world; the messenger is the shell's own
    // when none is given. Tests point it at local servers.
    void setEngineEnvironment(EngineEnvironment environment);
    // The engine of the current or last session; null before the first start and
    // after a failed one.
    const std::shared_ptr<LiveDubbingEngine>& engine() const { return engine_; }

    // Starts a session when none runs, otherwise stops the running one. A start asked
    // for while a stop is still under way waits for that stop to finish, so that the
    // old session's end of capture reaches the host before the new session's start.
    Q_INVOKABLE void toggleLive();
    // Stores the volumes given and, once stored, sends both to a present engine.
    void changeVolumes(std::optional<double> original, std::optional<double> dubbed);
    Q_INVOKABLE void changeOriginalVolume(double value) { changeVolumes(value, std::nullopt); }
    Q_INVOKABLE void changeDubbedVolume(double value) { changeVolumes(std::nullopt, value); }
    // The live page's two switches: store the record with the new value.
    Q_INVOKABLE void setDubbingEnabled(bool enabled);
    Q_INVOKABLE void setSubtitlesEnabled(bool enabled);

    Q_INVOKABLE void go(quorlin::ui::HomeShellState::Page page);
    Q_INVOKABLE QString title(quorlin::ui::HomeShellState::Page page) const;
    // Asks the host to open the address; a failure sets the error.
    Q_INVOKABLE void openWebsite(const QString& url);

    // Ends the shell: later results of asynchronous work are dropped, and a running
    // session is stopped. The returned task ends with that stop; callers that need not
    // wait for it (the shell's owner going away) drop it.
    QCoro::Task<> dispose();
    bool disposed() const { return disposed_; }

    // The session's side of the state, for the live dubbing page's actions.
    void addLine(TranscriptLine line);
    void setStatus(const QString& status);
    // Shows the failure text as the user reads it (without "Exception: " and the like).
    void setError(const QString& error);
    void setStarting(bool starting);
    // Shows that the host could not open a web address.
    void reportBrowserFailure();

    // The steps of a session, for toggleLive and the engine's callbacks.
    bool stopping() const { return stopping_; }
    void beginStop();
    void finishStop();
    // The missing-key path: shows the settings page with its message and returns true;
    // false when a start may go on.
    bool refuseStartWithoutKey();
    void beginStart();
    std::shared_ptr<LiveDubbingEngine> createEngine();
    void failStart(const QString& description);
    void finishStart();
    void engineError(const QString& text);
    // Re-reads the engine's running flag.
    void refreshLive();

signals:
    void pageChanged();
    void pageTitleChanged();
    void faChanged();
    void statusChanged();
    void errorChanged();
    void startingChanged();
    void liveChanged();
    void preferencesChanged();
    // A stop of the session has finished.
    void stopFinished();

private:
    void onPreferencesChanged();
    void showError(const QString& text);

    AppController& app_;
    channel::MethodChannel platform_;
    AppController::ListenerId listener_ = 0;
    QString lastLanguage_;
    Page page_ = Home;
    QString status_;
    QString error_;
    bool starting_ = false;
    bool live_ = false;
    bool disposed_ = false;
    bool stopping_ = false;
    TranscriptModel lines_;
    EngineEnvironment environment_;
    std::shared_ptr<LiveDubbingEngine> engine_;
};

} // namespace quorlin::ui
