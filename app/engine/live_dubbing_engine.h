#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include "app/core/app_preferences.h"
#include "app/core/clock.h"
#include "app/core/usage_counts.h"
#include "app/engine/catch_up.h"
#include "app/engine/speaker_runs.h"
#include "app/engine/transcript_line.h"
#include "app/live/google_ai_studio_live_session.h"
#include "app/services/google_ai_service.h"
#include "channel/event_channel.h"
#include "channel/qt/method_channel.h"

namespace quorlin {

// Where an engine meets the world. The defaults reach Google's real services; tests
// pass local servers, a virtual clock and a TLS configuration that trusts them.
struct EngineEnvironment {
    channel::Messenger* messenger = nullptr; // required: the channels to the host
    Clock* clock = nullptr;                  // nullptr: the system clock
    GoogleAiConnection services;
    QUrl liveServer = GoogleAiStudioLiveSession::defaultServer();
    LiveSessionLimits liveLimits;
    QSslConfiguration liveTls = QSslConfiguration::defaultConfiguration();
    // Keep the services' connections open for the session, opened when it starts; off,
    // every request connects afresh (for comparison in benchmarks).
    bool keepConnections = true;
    // How often kept connections that the services closed are opened again in the
    // background; 0: never (for comparison in benchmarks).
    std::chrono::milliseconds keepWarmPeriod = net::KeepAliveClient::keepWarmPeriod;
    // Hears what the session asks of the services, as it is asked (see GoogleAiConnection).
    std::function<void(const UsageCounts&)> onUsage;
    // The text to stop with when the session may ask the services for nothing more; none
    // while it may. Asked before every request and every chunk streamed.
    std::function<std::optional<QString>()> usageStop;
};

// When an utterance was spoken, counted from the session's start, and when it closed.
struct UtteranceTimes {
    std::chrono::milliseconds audioFrom{0}; // its first captured sample
    std::chrono::milliseconds speechFrom{0};
    std::chrono::milliseconds speechUntil{0};
    std::optional<std::chrono::milliseconds> closedAt; // on the engine's clock; none: not known
};

// One dubbing session. Captured audio arrives on "quorlin/audio"; on the cloud path it is
// cut into utterances at pauses and each utterance goes through recognition,
// translation and synthesis. The steps overlap (the next utterance is recognised while
// the runs of one are translated and synthesised, at most two requests in flight per
// service), but lines and dubs come out in the order of the speech. No more than 30 s of
// speech waits to be sent, and speech whose dub could no longer start within 20 s of it
// is left out; a dub that falls more than 3 s behind plays faster until it has caught
// up (when the user lets it). On the live path every chunk is streamed to a live
// translation session and the translated speech is played in batches.
//
// Main thread only. Made with create(): work still in progress when the owner lets go
// (an utterance being processed after stop) keeps the engine alive until it ends.
class LiveDubbingEngine : public std::enable_shared_from_this<LiveDubbingEngine> {
    struct Passkey {};

public:
    using LineCallback = std::function<void(const TranscriptLine&)>;
    using TextCallback = std::function<void(const QString&)>;
    // A line's dub was handed to the host this long after its speech ended.
    using DelayCallback = std::function<void(quint64 lineId, std::chrono::milliseconds delay)>;
    // The dubs began (true) or stopped (false) playing faster to catch up with the speech.
    using CatchUpCallback = std::function<void(bool catchingUp)>;

    // `preferences` is the application's record, read at each use; it must outlive the engine.
    static std::shared_ptr<LiveDubbingEngine> create(const AppPreferences& preferences, QString googleCloudApiKey,
                                                     QString googleAiStudioApiKey, QString customApiKey,
                                                     LineCallback onLine, TextCallback onStatus, TextCallback onError,
                                                     EngineEnvironment environment);

    LiveDubbingEngine(Passkey, const AppPreferences& preferences, QString googleCloudApiKey,
                      QString googleAiStudioApiKey, QString customApiKey, LineCallback onLine, TextCallback onStatus,
                      TextCallback onError, EngineEnvironment environment);
    ~LiveDubbingEngine();
    LiveDubbingEngine(const LiveDubbingEngine&) = delete;
    LiveDubbingEngine& operator=(const LiveDubbingEngine&) = delete;

    // Starts capture and the chosen speech path. A failure stops everything again and
    // then reaches the caller unchanged.
    QCoro::Task<> start();
    // Ends the session; an utterance still being processed finishes afterwards. Never fails.
    QCoro::Task<> stop();
    // The other programs' volume and the dub volume; failures are ignored.
    QCoro::Task<> setVolumes(double original, double dubbed);

    bool running() const { return running_; }
    void setDelayCallback(DelayCallback onDelay) { onDelay_ = std::move(onDelay); }
    void setCatchUpCallback(CatchUpCallback onCatchUp) { onCatchUp_ = std::move(onCatchUp); }

    // One captured chunk (16-bit mono PCM at 16 kHz) as it arrives on the audio channel.
    void onAudio(const channel::Value& payload);

private:
    struct Utterance {
        QByteArray pcm;
        UtteranceTimes times;
    };
    // One speaker run of a recognised utterance on its way through the pipeline.
    struct RunJob {
        SpeakerUtterance run;
        QString gender;
        QString voice; // empty: the gender's standard voice
        std::chrono::milliseconds spokenFrom{0};
        std::chrono::milliseconds spokenUntil{0};
        bool translating = false;
        std::optional<QString> translation;
        bool synthesising = false;
        std::optional<QByteArray> dub;
        bool lineShown = false;
        quint64 lineId = 0;
        std::optional<QString> failure;
    };
    // An utterance sent to recognition, kept until its last run has been handed over.
    struct UtteranceJob {
        Utterance utterance;
        bool recognised = false;
        std::optional<QString> failure; // of the recognition
        std::vector<RunJob> runs;
        std::size_t handedOver = 0;                              // runs done with, in order
        std::size_t requestLimit = static_cast<std::size_t>(-1); // no requests for runs after a failed one
    };
    using Job = std::shared_ptr<UtteranceJob>;
    static constexpr int requestsPerService = 2;

    static TranscriptLine makeLine(QString sourceText, QString translatedText, QString speaker, QString gender,
                                   QDateTime createdAt, std::chrono::milliseconds spokenFrom,
                                   std::chrono::milliseconds spokenUntil);

    bool isLivePath() const;
    // The capture request's arguments for the program chosen now, which the session keeps.
    channel::Value captureArguments();
    void programHeard();
    void programWentQuiet();
    void reportUsage(const UsageCounts& usage);
    // False, and the session stopping with the reason, once it may ask for nothing more.
    bool mayAskServices();
    void scheduleSilenceCheck();
    void silenceCheck();
    void flush();
    void enqueueStudioAudio(const QByteArray& pcm);
    void flushStudioAudio();
    void finishLiveTurn(const QString& sourceText, const QString& translatedText);
    const GoogleAiStudioLiveSession* currentLiveSession() const;
    void measureLiveDelay();
    void reportDelay(quint64 lineId, std::chrono::milliseconds delay);
    void muteUntilQueuedDubEnds(qsizetype synthesisedBytes);
    QByteArray paceDub(QByteArray pcm);
    void reportCatchingUp(bool catchingUp);
    QCoro::Task<> playDub(QByteArray pcm);
    void openServiceConnections();
    GoogleAiConnection serviceConnection() const;
    void queueUtterance(Utterance utterance);
    void reportSkipped(qsizetype bytes);
    QList<TranslationTurn> translationContext() const;
    void rememberTranslation(const QString& source, const QString& translation);
    // The cloud pipeline (cloud_pipeline.cpp): starts whatever may start and hands over
    // whatever is next in order; called again whenever a request ends.
    void advancePipeline();
    void sendUtterances();
    void startTranslations();
    void startSyntheses();
    void handOverInOrder();
    bool tooLateToDub(const UtteranceTimes& times) const;
    void takeRuns(UtteranceJob& job, const nlohmann::json& response);
    void failRun(UtteranceJob& job, std::size_t index, QString failure);
    GoogleAiService makeService() const;
    static QCoro::Task<> recognizeJob(std::shared_ptr<LiveDubbingEngine> self, Job job);
    static QCoro::Task<> translateRun(std::shared_ptr<LiveDubbingEngine> self, Job job, std::size_t index);
    static QCoro::Task<> synthesizeRun(std::shared_ptr<LiveDubbingEngine> self, Job job, std::size_t index);
    static QCoro::Task<> handOverRun(std::shared_ptr<LiveDubbingEngine> self, Job job, std::size_t index,
                                     QByteArray pcm);
    static QCoro::Task<> playStudioBatch(std::shared_ptr<LiveDubbingEngine> self, QByteArray pcm);

    const AppPreferences& preferences_;
    QString googleCloudApiKey_;
    QString googleAiStudioApiKey_;
    QString customApiKey_;
    LineCallback onLine_;
    TextCallback onStatus_;
    TextCallback onError_;
    DelayCallback onDelay_;
    CatchUpCallback onCatchUp_;
    EngineEnvironment environment_;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    channel::MethodChannel platform_;

    bool running_ = false;
    std::chrono::milliseconds sessionStart_{0};
    std::chrono::milliseconds bufferFrom_{0}; // when the first sample in pcmBuffer_ was heard
    std::optional<std::chrono::milliseconds> speechFrom_;
    bool speaking_ = false;
    std::optional<std::chrono::milliseconds> lastVoiceAt_;
    std::optional<std::chrono::milliseconds> muteUntil_;
    std::optional<std::chrono::milliseconds> queuedDubEndsAt_; // when the clips handed to the host end
    QByteArray pcmBuffer_;
    QByteArray studioQueue_;
    std::unique_ptr<Timer> segmentTimer_;     // the silence check of the cloud path
    std::unique_ptr<Timer> studioFlushTimer_; // plays a short live-path batch after a quiet spell
    std::unique_ptr<Timer> caughtUpTimer_;    // sees the host's queue run short after the last clip
    CatchUp catchUp_;
    bool reportedCatchingUp_ = false;
    // The one program listened to ("" for everything), its name for the status line,
    // whether its sound arrives, and the timer that notices when it stops.
    QString program_;
    QString programName_;
    bool programPlaying_ = false;
    std::unique_ptr<Timer> programQuietTimer_;
    static constexpr std::chrono::milliseconds programQuietAfter{3000};
    channel::EventSubscription audioListener_;
    std::deque<Utterance> pendingUtterances_;
    qsizetype pendingBytes_ = 0; // the speech waiting in pendingUtterances_
    qsizetype skippedBytes_ = 0;
    std::shared_ptr<net::KeepAliveClient> serviceClient_;
    std::deque<Job> jobs_; // sent to recognition, in the order of the speech
    int recognitionsInFlight_ = 0;
    int translationsInFlight_ = 0;
    int synthesesInFlight_ = 0;
    bool handingOver_ = false;
    bool advancing_ = false;
    bool advanceAgain_ = false;
    bool stoppedByUsage_ = false;
    std::deque<TranslationTurn> recentTranslations_; // the session's last lines, newest last
    std::unique_ptr<GoogleAiStudioLiveSession> liveSession_;
    std::unique_ptr<GoogleAiStudioLiveSession> closedSession_;
    // The live path's delay: the heard turn whose first dub was measured, a measurement
    // waiting for its turn's line, and the newest line with its turn.
    int measuredTurn_ = 0;
    std::optional<std::chrono::milliseconds> pendingLiveDelay_;
    int lastLiveTurn_ = 0;
    quint64 lastLiveLineId_ = 0;
};

} // namespace quorlin
