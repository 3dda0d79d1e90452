#pragma once

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>
#include <QString>

#include "app/core/app_preferences.h"
#include "app/engine/dubbing_session.h"
#include "app/engine/engine_environment.h"
#include "app/engine/transcript_line.h"
#include "channel/event_channel.h"

namespace quorlin {

class SpeechPath;

// One dubbing session. Captured audio arrives on "quorlin/audio" and goes to the speech
// path chosen when the session starts (Provider::Google with GoogleMode::AiStudio: the
// studio path, studio_path.h; anything else: the cloud path, cloud_path.h). The engine
// itself starts and stops capture, sets the volumes and tells the status line whether the
// one program listened to plays.
//
// Main thread only. Made with create(): work still in progress when the owner lets go
// (an utterance being processed after stop) keeps the engine alive until it ends.
class LiveDubbingEngine : public std::enable_shared_from_this<LiveDubbingEngine> {
    struct Passkey {};

public:
    using LineCallback = DubbingSession::LineCallback;
    using TextCallback = DubbingSession::TextCallback;
    using DelayCallback = DubbingSession::DelayCallback;
    using CatchUpCallback = DubbingSession::CatchUpCallback;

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

    bool running() const { return session_.running(); }
    void setDelayCallback(DelayCallback onDelay) { session_.reports().onDelay = std::move(onDelay); }
    void setCatchUpCallback(CatchUpCallback onCatchUp) { session_.reports().onCatchUp = std::move(onCatchUp); }

private:
    std::shared_ptr<SpeechPath> choosePath();
    // One captured chunk (16-bit mono PCM at the capture rate) as it arrives on the audio channel.
    void hear(const channel::Value& payload);
    // The capture request's arguments for the program chosen now, which the session keeps.
    channel::Value captureArguments();
    void programHeard();
    void programWentQuiet();

    QString googleCloudApiKey_;
    QString googleAiStudioApiKey_;
    QString customApiKey_;
    DubbingSession session_;
    std::shared_ptr<SpeechPath> path_; // the one chosen at the latest start
    // The one program listened to ("" for everything), its name for the status line,
    // whether its sound arrives, and the timer that notices when it stops.
    QString program_;
    QString programName_;
    bool programPlaying_ = false;
    std::unique_ptr<Timer> programQuietTimer_;
    static constexpr std::chrono::milliseconds programQuietAfter{3000};
    channel::EventSubscription audioListener_;
};

} // namespace quorlin
