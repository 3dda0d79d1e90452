#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>

#include "app/core/app_preferences.h"
#include "app/core/clock.h"
#include "app/engine/engine_environment.h"
#include "app/engine/transcript_line.h"
#include "channel/qt/method_channel.h"

namespace quorlin {

// What both speech paths of one dubbing session share: the user's choices, the host, the
// clock, where the session reports to, whether it runs, and the one way it stops. Owned by
// the engine; main thread only.
class DubbingSession {
public:
    using LineCallback = std::function<void(const TranscriptLine&)>;
    using TextCallback = std::function<void(const QString&)>;
    // A line's dub was handed to the host this long after its speech ended.
    using DelayCallback = std::function<void(quint64 lineId, std::chrono::milliseconds delay)>;
    // The dubs began (true) or stopped (false) playing faster to catch up with the speech.
    using CatchUpCallback = std::function<void(bool catchingUp)>;

    struct Reports {
        LineCallback onLine;
        TextCallback onStatus;
        TextCallback onError;
        DelayCallback onDelay;
        CatchUpCallback onCatchUp;
    };
    // What the engine does for the paths: keep itself alive while their work runs (a
    // token), and stop the session as the stop button would.
    struct Owner {
        std::function<std::shared_ptr<void>()> hold;
        std::function<void()> stop;
    };

    DubbingSession(const AppPreferences& preferences, EngineEnvironment environment, Reports reports, Owner owner);
    DubbingSession(const DubbingSession&) = delete;
    DubbingSession& operator=(const DubbingSession&) = delete;

    const AppPreferences& preferences() const { return preferences_; }
    const EngineEnvironment& environment() const { return environment_; }
    Clock& clock() const { return *clock_; }
    channel::MethodChannel& platform() { return platform_; }
    Reports& reports() { return reports_; }

    // From start() to stop().
    bool running() const { return running_; }
    void setRunning(bool running);
    // Where something heard at `at` lies in the session.
    std::chrono::milliseconds sinceStart(std::chrono::milliseconds at) const { return at - startedAt_; }
    std::chrono::milliseconds startedAt() const { return startedAt_; }

    // A line with the next id of the environment's lines.
    TranscriptLine makeLine(QString sourceText, QString translatedText, QString speaker, QString gender,
                            std::chrono::milliseconds spokenFrom, std::chrono::milliseconds spokenUntil);
    void reportDelay(quint64 lineId, std::chrono::milliseconds delay) const;
    void reportUsage(const UsageCounts& usage) const;
    // False, and the session stopping with the reason, once it may ask for nothing more.
    bool mayAskServices();
    // The session stopped for its usage: what a path still needs is never asked for.
    bool stoppedByUsage() const { return stoppedByUsage_; }

    // Keeps the engine alive while it is held: work still in progress after the owner let
    // go of it ends first.
    std::shared_ptr<void> hold() const { return owner_.hold(); }
    void stop() const { owner_.stop(); }

private:
    const AppPreferences& preferences_;
    EngineEnvironment environment_;
    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    channel::MethodChannel platform_;
    Reports reports_;
    Owner owner_;
    bool running_ = false;
    bool stoppedByUsage_ = false;
    std::chrono::milliseconds startedAt_{0};
};

} // namespace quorlin
