#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include "app/engine/catch_up.h"
#include "app/engine/dubbing_session.h"
#include "app/engine/speaker_runs.h"
#include "app/engine/speech_path.h"
#include "app/services/google_ai_service.h"

namespace quorlin {

// When an utterance was spoken, counted from the session's start, and when it closed.
struct UtteranceTimes {
    std::chrono::milliseconds audioFrom{0}; // its first captured sample
    std::chrono::milliseconds speechFrom{0};
    std::chrono::milliseconds speechUntil{0};
    std::optional<std::chrono::milliseconds> closedAt; // on the engine's clock; none: not known
};

// The cloud path. Captured audio is cut into utterances at pauses (a 220 ms silence
// check) and each utterance goes through recognition, translation and synthesis. The
// steps overlap (the next utterance is recognised while the runs of one are translated
// and synthesised, at most two requests in flight per service), but lines and dubs come
// out in the order of the speech. No more than 30 s of speech waits to be sent, and
// speech whose dub could no longer start within 20 s of it is left out; a dub that falls
// more than 3 s behind plays faster until it has caught up (when the user lets it).
// While its own dub plays, the intake is deaf (the echo guard).
class CloudPath : public SpeechPath, public std::enable_shared_from_this<CloudPath> {
public:
    CloudPath(DubbingSession& session, QString googleCloudApiKey, QString customApiKey);
    ~CloudPath() override;

    QCoro::Task<> open() override;
    void hear(QByteArrayView chunk) override;
    QCoro::Task<> stopSending() override;
    void finish() override;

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
    // What a request's coroutine holds: the engine (and with it the session) and this path.
    struct Held {
        std::shared_ptr<void> engine;
        std::shared_ptr<CloudPath> path;
    };
    static constexpr int requestsPerService = 2;

    Held held();
    // Drops what waits once the session may ask for nothing more.
    bool mayAskServices();
    void scheduleSilenceCheck();
    void silenceCheck();
    void flush();
    void queueUtterance(Utterance utterance);
    void reportSkipped(qsizetype bytes);
    void muteUntilQueuedDubEnds(qsizetype synthesisedBytes);
    QByteArray paceDub(QByteArray pcm);
    void reportCatchingUp(bool catchingUp);
    GoogleAiConnection serviceConnection() const;
    QList<TranslationTurn> translationContext() const;
    void rememberTranslation(const QString& source, const QString& translation);
    // The pipeline (cloud_pipeline.cpp): starts whatever may start and hands over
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
    static QCoro::Task<> recognizeJob(Held held, Job job);
    static QCoro::Task<> translateRun(Held held, Job job, std::size_t index);
    static QCoro::Task<> synthesizeRun(Held held, Job job, std::size_t index);
    static QCoro::Task<> handOverRun(Held held, Job job, std::size_t index, QByteArray pcm);

    DubbingSession& session_;
    QString googleCloudApiKey_;
    QString customApiKey_;

    // The intake: the speech buffered until a pause cuts it.
    std::chrono::milliseconds bufferFrom_{0}; // when the first sample in pcmBuffer_ was heard
    std::optional<std::chrono::milliseconds> speechFrom_;
    bool speaking_ = false;
    std::optional<std::chrono::milliseconds> lastVoiceAt_;
    QByteArray pcmBuffer_;
    std::unique_ptr<Timer> segmentTimer_; // the silence check
    // The echo guard and catching up: when the clips handed to the host end.
    std::optional<std::chrono::milliseconds> muteUntil_;
    std::optional<std::chrono::milliseconds> queuedDubEndsAt_;
    std::unique_ptr<Timer> caughtUpTimer_; // sees the host's queue run short after the last clip
    CatchUp catchUp_;
    bool reportedCatchingUp_ = false;
    // The utterances waiting for the services, and the speech left out.
    std::deque<Utterance> pendingUtterances_;
    qsizetype pendingBytes_ = 0; // the speech waiting in pendingUtterances_
    qsizetype skippedBytes_ = 0;
    // The pipeline.
    std::shared_ptr<net::KeepAliveClient> serviceClient_;
    std::deque<Job> jobs_; // sent to recognition, in the order of the speech
    int recognitionsInFlight_ = 0;
    int translationsInFlight_ = 0;
    int synthesesInFlight_ = 0;
    bool handingOver_ = false;
    bool advancing_ = false;
    bool advanceAgain_ = false;
    std::deque<TranslationTurn> recentTranslations_; // the session's last lines, newest last
};

} // namespace quorlin
