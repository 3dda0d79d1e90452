/*
 * Runs a dubbing session from start to stop: it picks a speech path, opens it, subscribes to the
 * captured audio and passes each chunk on to the path. Start, stop and volume changes are
 * coroutines that give up control at each co_await, so they can interleave; the session's running
 * flag tells a waiting start that a stop came in between. When a single program is captured, the
 * arrival of chunks and a timer also drive the status line.
 */
#include "app/engine/live_dubbing_engine.h"

#include "app/engine/cloud_path.h"
#include "app/engine/studio_path.h"
#include "app/i18n/interface_texts.h"
#include "channel/contract.h"

namespace quorlin {

using namespace channel::platform;

namespace {

// Arguments are built outside the coroutines: g++ 12 mishandles braced maps with
// string literals inside them.
channel::Value volumeArgument(double volume)
{
    return channel::ValueMap{{SetSourceVolume::volumeKey, volume}};
}

} // namespace

// Engines have to be owned by a shared_ptr, since start(), stop(), setVolumes() and the session's
// hold callback call shared_from_this().
std::shared_ptr<LiveDubbingEngine> LiveDubbingEngine::create(const AppPreferences& preferences,
                                                             QString googleCloudApiKey, QString googleAiStudioApiKey,
                                                             QString customApiKey, LineCallback onLine,
                                                             TextCallback onStatus, TextCallback onError,
                                                             EngineEnvironment environment)
{
    return std::make_shared<LiveDubbingEngine>(
        Passkey{}, preferences, std::move(googleCloudApiKey), std::move(googleAiStudioApiKey), std::move(customApiKey),
        std::move(onLine), std::move(onStatus), std::move(onError), std::move(environment));
}

// The delay and catch-up callbacks start out empty, so whoever calls them has to check first, as
// reportDelay does. The stop callback drops the task it gets; stop() therefore keeps the engine
// alive by itself.
LiveDubbingEngine::LiveDubbingEngine(Passkey, const AppPreferences& preferences, QString googleCloudApiKey,
                                     QString googleAiStudioApiKey, QString customApiKey, LineCallback onLine,
                                     TextCallback onStatus, TextCallback onError, EngineEnvironment environment)
    : googleCloudApiKey_(std::move(googleCloudApiKey)), googleAiStudioApiKey_(std::move(googleAiStudioApiKey)),
      customApiKey_(std::move(customApiKey)),
      session_(preferences, std::move(environment),
               DubbingSession::Reports{std::move(onLine), std::move(onStatus), std::move(onError), {}, {}},
               DubbingSession::Owner{[this] { return std::shared_ptr<void>(shared_from_this()); }, [this] { stop(); }}),
      programQuietTimer_(session_.clock().createTimer(true, [this] { programWentQuiet(); }))
{
}

LiveDubbingEngine::~LiveDubbingEngine() = default;

std::shared_ptr<SpeechPath> LiveDubbingEngine::choosePath()
{
    const AppPreferences& preferences = session_.preferences();
    // Both conditions are needed for the studio path; every other combination takes the cloud
    // path.
    if (preferences.provider == Provider::Google && preferences.googleMode == GoogleMode::AiStudio)
        return std::make_shared<StudioPath>(session_, googleAiStudioApiKey_);
    return std::make_shared<CloudPath>(session_, googleCloudApiKey_, customApiKey_);
}

QCoro::Task<> LiveDubbingEngine::start()
{
    const auto self = shared_from_this();
    if (session_.running())
        co_return;
    session_.setRunning(true);
    // Held here too: a stop and a new start while this one waits replace path_.
    const std::shared_ptr<SpeechPath> path = path_ = choosePath();

    std::exception_ptr failure;
    try {
        co_await path->open();
        // A stop while starting ends the start: nothing may be switched on after it.
        if (session_.running()) {
            // Subscribed before capture starts, so that the first chunks find a listener.
            audioListener_ = channel::EventSubscription(*session_.environment().messenger, channel::audioChannelName,
                                                        [this](const channel::Value& chunk) { hear(chunk); });
            co_await session_.platform().invoke(StartAudioCapture::method, captureArguments());
        }
        // Checked again after each wait, because a stop may have run during it; without this the
        // source volume would be changed, or a listening status shown, after the session had
        // ended.
        if (session_.running())
            co_await session_.platform().invoke(SetSourceVolume::method,
                                                volumeArgument(session_.preferences().originalVolume));
        if (session_.running())
            session_.reports().onStatus(program_.isEmpty() ? texts::listeningStatus()
                                                           : texts::waitingForProgram(programName_));
    } catch (...) {
        failure = std::current_exception();
    }
    // A handler may not contain co_await, so the exception is kept until here. The caller gets it
    // only after stop() has undone what was already switched on.
    if (failure) {
        co_await stop();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> LiveDubbingEngine::stop()
{
    const auto self = shared_from_this();
    // Null when the engine was never started. The local copy keeps this path for the later steps
    // even if a new start replaces path_ during a wait.
    const std::shared_ptr<SpeechPath> path = path_;
    // Cleared before the first wait: from here on hear() drops chunks and a start still waiting
    // switches on nothing more.
    session_.setRunning(false);
    programQuietTimer_->stop();
    if (path)
        co_await path->stopSending();
    audioListener_.cancel();
    try {
        co_await session_.platform().invoke(StopAudioCapture::method);
    } catch (...) {
        // Capture that cannot be stopped is not the user's concern here.
    }
    // Reached even when stopping the capture failed, since that exception is swallowed above.
    if (path)
        path->finish();
    session_.reports().onStatus(texts::stoppedStatus());
}

QCoro::Task<> LiveDubbingEngine::setVolumes(double original, double dubbed)
{
    const auto self = shared_from_this();
    try {
        co_await session_.platform().invoke(SetSourceVolume::method, volumeArgument(original));
        co_await session_.platform().invoke(SetDubVolume::method, volumeArgument(dubbed));
    } catch (...) {
        // A volume that could not be set stays as it was.
    }
}

channel::Value LiveDubbingEngine::captureArguments()
{
    const AppPreferences& preferences = session_.preferences();
    program_ = preferences.listenTo;
    // A program without a name is shown by its identifier.
    programName_ = preferences.listenToName.isEmpty() ? program_ : preferences.listenToName;
    programPlaying_ = false;
    // With no program chosen the capture gets no argument, and the empty program_ makes hear()
    // leave the program status alone.
    if (program_.isEmpty())
        return {};
    return channel::ValueMap{{StartAudioCapture::programKey, program_.toStdString()}};
}

// Captured audio of one program comes only while it plays (even its silence then comes
// about once a second), so its arrival and its absence tell the status line.
void LiveDubbingEngine::programHeard()
{
    // Every chunk starts the wait anew, while the status is reported only on the change from quiet
    // to playing, not once per chunk.
    programQuietTimer_->start(programQuietAfter);
    if (!programPlaying_) {
        programPlaying_ = true;
        session_.reports().onStatus(texts::listeningToProgram(programName_));
    }
}

void LiveDubbingEngine::programWentQuiet()
{
    programPlaying_ = false;
    // Keeps a late timer from replacing the stopped status.
    if (session_.running())
        session_.reports().onStatus(texts::waitingForProgram(programName_));
}

void LiveDubbingEngine::hear(const channel::Value& payload)
{
    if (!session_.running())
        return;
    // A payload of another type gives a null pointer and is ignored, as is an empty chunk.
    const auto* bytes = payload.as<channel::Bytes>();
    if (!bytes || bytes->empty())
        return;
    if (!program_.isEmpty())
        programHeard();
    // The view points into the payload's bytes and copies nothing, so it is valid only as long as
    // the payload is.
    path_->hear(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

} // namespace quorlin
