/*
 * Holds the state that the speech paths of a session share and forwards their reports to the
 * callbacks. A start clears the usage stop and sets the time origin; mayAskServices then guards
 * every request that asks it, and the first refusal stops the session through its owner.
 */
#include "app/engine/dubbing_session.h"

#include "channel/contract.h"

namespace quorlin {

// The preferences are kept by reference and must outlive the session. The messenger is
// dereferenced here, so it must not be null.
DubbingSession::DubbingSession(const AppPreferences& preferences, EngineEnvironment environment, Reports reports,
                               Owner owner)
    : preferences_(preferences), environment_(std::move(environment)),
      ownClock_(environment_.clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(environment_.clock ? environment_.clock : ownClock_.get()),
      platform_(*environment_.messenger, channel::platformChannelName), reports_(std::move(reports)),
      owner_(std::move(owner))
{
}

void DubbingSession::setRunning(bool running)
{
    running_ = running;
    // A stop leaves the origin and the usage flag as they are, because work still finishing reads
    // both.
    if (running) {
        stoppedByUsage_ = false;
        startedAt_ = clock_->now();
    }
}

TranscriptLine DubbingSession::makeLine(QString sourceText, QString translatedText, QString speaker, QString gender,
                                        std::chrono::milliseconds spokenFrom, std::chrono::milliseconds spokenUntil)
{
    return TranscriptLine{std::move(sourceText), std::move(translatedText),   std::move(speaker),
                          std::move(gender),     clock_->currentDateTime(),   spokenFrom,
                          spokenUntil,           environment_.lineIds->next()};
}

void DubbingSession::reportDelay(quint64 lineId, std::chrono::milliseconds delay) const
{
    if (reports_.onDelay)
        reports_.onDelay(lineId, delay);
}

void DubbingSession::reportUsage(const UsageCounts& usage) const
{
    if (environment_.onUsage)
        environment_.onUsage(usage);
}

// The session ends before the request it would go over with: nothing waiting is sent,
// requests already on their way finish, and what they bring is still handed out.
bool DubbingSession::mayAskServices()
{
    if (stoppedByUsage_)
        return false;
    if (!environment_.usageStop)
        return true;
    const std::optional<QString> reason = environment_.usageStop();
    if (!reason)
        return true;
    // Set before stop(), so a path that asks again meanwhile gets false at once and the reason is
    // reported once per start.
    stoppedByUsage_ = true;
    if (running_)
        stop(); // no longer running from here on
    reports_.onError(*reason);
    return false;
}

} // namespace quorlin
