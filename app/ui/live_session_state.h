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
#include "app/ui/session_transcript.h"
#include "app/ui/transcript_model.h"

namespace quorlin::ui {

// The user-interface side of the dubbing sessions: status, error, the transcript, the
// volumes and the live page's two switches, and starting and stopping the engine. Lives
// as long as the shell; a change of interface language keeps all of it. Main thread only.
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
    // True when the current (or last) session has lines to save or copy.
    Q_PROPERTY(bool canExport READ canExport NOTIFY sessionLinesChanged)
    // What the last save or copy came to, for the transcript page; "" before the first.
    Q_PROPERTY(QString exportNotice READ exportNotice NOTIFY exportNoticeChanged)
    Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY exportNoticeChanged)
    // The median delay of the session's last ten dubs in milliseconds; -1 before the first.
    Q_PROPERTY(int delayMs READ delayMs NOTIFY delayChanged)
    // True while the dubs play faster to catch up with the speech.
    Q_PROPERTY(bool catchingUp READ catchingUp NOTIFY delayChanged)
    // The estimate of what the current (or last) session and today cost, for the live page.
    Q_PROPERTY(QString usageSummary READ usageSummary NOTIFY usageChanged)
    // Each day with usage, newest first: {day, text}, for the transcript page.
    Q_PROPERTY(QVariantList usageDays READ usageDays NOTIFY usageChanged)

    // The preferences the live page shows; they follow every change of the record.
    Q_PROPERTY(QString sourceLanguageLabel READ sourceLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(QString targetLanguageLabel READ targetLanguageLabel NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool dubbingEnabled READ dubbingEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(double originalVolume READ originalVolume NOTIFY preferencesChanged)
    Q_PROPERTY(double dubbedVolume READ dubbedVolume NOTIFY preferencesChanged)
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
    // Every line of the current session, oldest first.
    const SessionTranscript& sessionLines() const { return sessionLines_; }
    bool canExport() const { return !sessionLines_.lines().empty(); }
    const QString& exportNotice() const { return exportNotice_; }
    bool exportFailed() const { return exportFailed_; }
    int delayMs() const;
    bool catchingUp() const { return catchingUp_; }
    QString usageSummary() const;
    QVariantList usageDays() const;

    QString sourceLanguageLabel() const;
    QString targetLanguageLabel() const;
    bool subtitlesEnabled() const { return app_.preferences().subtitlesEnabled; }
    bool dubbingEnabled() const { return app_.preferences().dubbingEnabled; }
    double originalVolume() const { return app_.preferences().originalVolume; }
    double dubbedVolume() const { return app_.preferences().dubbedVolume; }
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
    // Stores the volume and, once stored, sends both volumes to a present engine.
    Q_INVOKABLE void changeOriginalVolume(double value) { changeVolumes(value, std::nullopt); }
    Q_INVOKABLE void changeDubbedVolume(double value) { changeVolumes(std::nullopt, value); }
    // The live page's two switches: store the record with the new value.
    Q_INVOKABLE void setDubbingEnabled(bool enabled);
    Q_INVOKABLE void setSubtitlesEnabled(bool enabled);

    // Writes the session's lines to the file, replacing it whole: as subtitles when its
    // name ends in .srt or .vtt, else as plain text. A name without one of the three
    // extensions gets the one of `formatIndex` (0 text, 1 SubRip, 2 WebVTT). True when saved.
    Q_INVOKABLE bool saveTranscript(const QUrl& file, int formatIndex);
    // Puts the session's lines on the clipboard as plain text.
    Q_INVOKABLE void copyTranscript();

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
    void preferencesChanged();
    // A start was refused because voice dubbing needs a Google key that is not there;
    // the error says so, and the settings page is where the key goes.
    void keyMissing();
    // A stop of the session has finished.
    void stopFinished();
    void sessionLinesChanged();
    void exportNoticeChanged();
    void delayChanged();
    void usageChanged();

private:
    // The steps of a session, run by toggleLive and the coroutines below.
    static QCoro::Task<> runStart(QPointer<LiveSessionState> session);
    static QCoro::Task<> runStop(QPointer<LiveSessionState> session, std::shared_ptr<LiveDubbingEngine> engine);
    static QCoro::Task<> storeVolumes(QPointer<LiveSessionState> session, std::optional<double> original,
                                      std::optional<double> dubbed);
    static QCoro::Task<> storeRecord(QPointer<LiveSessionState> session, AppPreferences record);

    void changeVolumes(std::optional<double> original, std::optional<double> dubbed);
    // Stores the record with the switch changed, unless it already has that value.
    void storeSwitch(bool AppPreferences::*field, bool enabled);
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
    void showExportNotice(const QString& text, bool failed);

    AppController& app_;
    QString status_; // empty: ready to start, in the language in use
    bool usageChangePending_ = false;
    QString error_;
    bool starting_ = false;
    bool live_ = false;
    bool disposed_ = false;
    bool stopping_ = false;
    TranscriptModel lines_;
    SessionTranscript sessionLines_;
    DelayMeter delays_;
    bool catchingUp_ = false;
    QString exportNotice_;
    bool exportFailed_ = false;
    EngineEnvironment environment_;
    std::shared_ptr<LiveDubbingEngine> engine_;
    ListenToChoice listenTo_;
};

} // namespace quorlin::ui
