#pragma once

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/engine/delay_meter.h"
#include "app/engine/live_dubbing_engine.h"
#include "app/engine/transcript_line.h"
#include "app/ui/listen_to_choice.h"
#include "app/ui/live_controls.h"
#include "app/ui/session_usage.h"
#include "app/ui/transcript_export_state.h"
#include "app/ui/transcript_model.h"

namespace quorlin::ui {

// The user-interface side of the dubbing sessions: starting and stopping the engine and
// what it reports (status, error, the transcript, the delays), with the parts beside it:
// the live page's controls, the transcript's export, the usage and the "Listen to"
// choice. Lives as long as the shell; a change of interface language keeps all of it.
// Main thread only.
class LiveSessionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application state")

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
    // The median delay of the session's last ten dubs in milliseconds; -1 before the first.
    Q_PROPERTY(int delayMs READ delayMs NOTIFY delayChanged)
    // True while the dubs play faster to catch up with the speech.
    Q_PROPERTY(bool catchingUp READ catchingUp NOTIFY delayChanged)
    // The live page's switches, volumes and languages.
    Q_PROPERTY(quorlin::ui::LiveControls* controls READ controls CONSTANT)
    // The session's lines for saving and copying.
    Q_PROPERTY(quorlin::ui::TranscriptExportState* transcriptExport READ transcriptExport CONSTANT)
    // What the sessions cost.
    Q_PROPERTY(quorlin::ui::SessionUsage* usage READ usage CONSTANT)
    // What the sessions listen to: everything, or one program.
    Q_PROPERTY(quorlin::ui::ListenToChoice* listenTo READ listenTo CONSTANT)

public:
    LiveSessionState(AppController& app, channel::Messenger& messenger, QObject* parent = nullptr);
    ~LiveSessionState() override;

    QString status() const;
    const QString& error() const { return error_; }
    bool starting() const { return starting_; }
    bool live() const { return live_; }
    // True from a stop request until the engine's stop has finished.
    bool stopping() const { return stopping_; }
    TranscriptModel* lines() { return &lines_; }
    int delayMs() const;
    bool catchingUp() const { return catchingUp_; }
    LiveControls* controls() { return &controls_; }
    TranscriptExportState* transcriptExport() { return &transcriptExport_; }
    SessionUsage* usage() { return &usage_; }
    ListenToChoice* listenTo() { return &listenTo_; }

    // Where the engines meet the world; the messenger given to the constructor when none
    // is given. Tests point it at local servers.
    void setEngineEnvironment(EngineEnvironment environment);
    // The engine of the current or last session; null before the first start and
    // after a failed one.
    const std::shared_ptr<LiveDubbingEngine>& engine() const { return engine_; }

    // Starts a session when none runs, otherwise stops the running one. A start asked
    // for while a stop is still under way waits for that stop to finish, so that the
    // old session's end of capture reaches the host before the new session's start.
    Q_INVOKABLE void toggleLive();

    // What a session reports, as the live page shows it. The engine's reports arrive
    // here; so do the failures of the program around it.
    void addLine(TranscriptLine line);
    void setStatus(const QString& status);
    // A line's dub was handed to the host `delay` after its speech ended.
    void addDelay(quint64 lineId, std::chrono::milliseconds delay);
    // The dubs began or stopped playing faster to catch up.
    void setCatchingUp(bool catchingUp);
    // Shows the failure text as the user reads it (without "Exception: " and the like).
    void setError(const QString& error);

    // Ends the session state: later results of asynchronous work are dropped, and a
    // running session is stopped. The returned task ends with that stop; callers that
    // need not wait for it (the owner going away) drop it.
    QCoro::Task<> dispose();
    bool disposed() const { return disposed_; }

signals:
    void statusChanged();
    void errorChanged();
    void startingChanged();
    void liveChanged();
    // A start was refused because voice dubbing needs a Google key that is not there;
    // the error says so, and the settings page is where the key goes.
    void keyMissing();
    // A stop of the session has finished.
    void stopFinished();
    void delayChanged();

private:
    // The steps of a session, run by toggleLive and the coroutines below.
    static QCoro::Task<> runStart(QPointer<LiveSessionState> session);
    static QCoro::Task<> runStop(QPointer<LiveSessionState> session, std::shared_ptr<LiveDubbingEngine> engine);
    // The missing-key path: shows the message, asks for the settings page and returns
    // true; false when a start may go on.
    bool refuseStartWithoutKey();
    // The same for a day whose estimate has reached the daily limit.
    bool refuseStartOverLimit();
    void beginStart();
    std::shared_ptr<LiveDubbingEngine> createEngine();
    void failStart(const QString& description);
    void finishStart();
    void beginStop();
    void finishStop();
    // Re-reads the engine's running flag.
    void refreshLive();
    void showError(const QString& text);

    AppController& app_;
    QString status_; // empty: ready to start, in the language in use
    QString error_;
    bool starting_ = false;
    bool live_ = false;
    bool disposed_ = false;
    bool stopping_ = false;
    TranscriptModel lines_;
    DelayMeter delays_;
    bool catchingUp_ = false;
    EngineEnvironment environment_;
    std::shared_ptr<LiveDubbingEngine> engine_;
    LiveControls controls_;
    TranscriptExportState transcriptExport_;
    SessionUsage usage_;
    ListenToChoice listenTo_;
};

} // namespace quorlin::ui
