#include "app/engine/live_dubbing_engine.h"

#include <algorithm>
#include <cmath>

#include "app/core/exception.h"
#include "app/engine/audio_analysis.h"
#include "app/engine/recognition_result.h"
#include "app/engine/speaker_runs.h"
#include "app/engine/tempo_stretch.h"
#include "app/engine/wave_header.h"
#include "app/i18n/interface_texts.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace quorlin {

using namespace std::chrono_literals;
using namespace channel::platform;

namespace {

constexpr auto silenceCheckInterval = 220ms;
constexpr auto pauseAfterSpeech = 850ms;
constexpr qsizetype shortestUtterance = channel::pcmBytes(1s, channel::audioSampleRate);
constexpr qsizetype longestUtterance = channel::pcmBytes(10s, channel::audioSampleRate);
constexpr auto echoGuardMargin = 400ms;
// Speech that may wait for the services; older waiting utterances are dropped beyond it.
constexpr qsizetype longestBacklog = channel::pcmBytes(30s, channel::audioSampleRate);
// Lines of the session that a translation request carries as context when asked to.
constexpr std::size_t contextLines = 3;

// Arguments are built outside the coroutines: g++ 12 mishandles braced maps with
// string literals inside them.
channel::Value volumeArgument(double volume)
{
    return channel::ValueMap{{SetSourceVolume::volumeKey, volume}};
}

channel::Value streamOpenArguments(double volume)
{
    return channel::ValueMap{{StreamPcm::volumeKey, volume}};
}

channel::Value streamChunkArguments(const QByteArray& pcm)
{
    return channel::ValueMap{{StreamPcm::dataKey, channel::Bytes(pcm.begin(), pcm.end())}};
}

channel::Value playPcmArguments(const QByteArray& pcm, double volume)
{
    return channel::ValueMap{{PlayPcm::dataKey, channel::Bytes(pcm.begin(), pcm.end())},
                             {PlayPcm::sampleRateKey, PlayPcm::dubSampleRate},
                             {PlayPcm::volumeKey, volume}};
}

std::chrono::milliseconds captureLength(qsizetype bytes)
{
    return channel::pcmDuration(bytes, channel::audioSampleRate);
}

std::chrono::milliseconds clipLength(qsizetype synthesisedBytes)
{
    return channel::pcmDurationRounded(synthesisedBytes, PlayPcm::dubSampleRate);
}

} // namespace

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

LiveDubbingEngine::LiveDubbingEngine(Passkey, const AppPreferences& preferences, QString googleCloudApiKey,
                                     QString googleAiStudioApiKey, QString customApiKey, LineCallback onLine,
                                     TextCallback onStatus, TextCallback onError, EngineEnvironment environment)
    : preferences_(preferences), googleCloudApiKey_(std::move(googleCloudApiKey)),
      googleAiStudioApiKey_(std::move(googleAiStudioApiKey)), customApiKey_(std::move(customApiKey)),
      onLine_(std::move(onLine)), onStatus_(std::move(onStatus)), onError_(std::move(onError)),
      environment_(std::move(environment)), ownClock_(environment_.clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(environment_.clock ? environment_.clock : ownClock_.get()),
      platform_(*environment_.messenger, channel::platformChannelName),
      segmentTimer_(clock_->createTimer(true, [this] { silenceCheck(); })),
      caughtUpTimer_(clock_->createTimer(true, [this] { reportCatchingUp(false); })),
      programQuietTimer_(clock_->createTimer(true, [this] { programWentQuiet(); }))
{
}

LiveDubbingEngine::~LiveDubbingEngine() = default;

TranscriptLine LiveDubbingEngine::makeLine(QString sourceText, QString translatedText, QString speaker, QString gender,
                                           QDateTime createdAt, std::chrono::milliseconds spokenFrom,
                                           std::chrono::milliseconds spokenUntil)
{
    // Main thread only, like every engine.
    static quint64 lastLineId = 0;
    return TranscriptLine{std::move(sourceText), std::move(translatedText),
                          std::move(speaker),    std::move(gender),
                          std::move(createdAt),  spokenFrom,
                          spokenUntil,           ++lastLineId};
}

void LiveDubbingEngine::reportUsage(const UsageCounts& usage)
{
    if (environment_.onUsage)
        environment_.onUsage(usage);
}

// The session ends before the request it would go over with: nothing waiting is sent,
// requests already on their way finish, and what they bring is still handed out.
bool LiveDubbingEngine::mayAskServices()
{
    if (stoppedByUsage_)
        return false;
    if (!environment_.usageStop)
        return true;
    const std::optional<QString> reason = environment_.usageStop();
    if (!reason)
        return true;
    stoppedByUsage_ = true;
    pendingUtterances_.clear();
    pendingBytes_ = 0;
    if (running_)
        stop(); // no longer running from here on
    onError_(*reason);
    return false;
}

bool LiveDubbingEngine::isLivePath() const
{
    return preferences_.provider == Provider::Google && preferences_.googleMode == GoogleMode::AiStudio;
}

QCoro::Task<> LiveDubbingEngine::start()
{
    const auto self = shared_from_this();
    if (running_)
        co_return;
    running_ = true;
    stoppedByUsage_ = false;
    sessionStart_ = clock_->now();

    std::exception_ptr failure;
    try {
        if (isLivePath()) {
            liveSession_ = std::make_unique<GoogleAiStudioLiveSession>(
                googleAiStudioApiKey_,
                [this](const QByteArray& pcm) {
                    UsageCounts received;
                    received.liveSecondsReceived = channel::pcmSeconds(pcm.size(), StreamPcm::sampleRate);
                    reportUsage(received);
                    enqueueStudioAudio(pcm);
                },
                [this](const QString& text) { onError_(text); }, [this](const QString& text) { onStatus_(text); },
                [this](const QString& source, const QString& translated) { finishLiveTurn(source, translated); },
                preferences_, environment_.liveServer, environment_.liveLimits, clock_, environment_.liveTls);
            liveSession_->setSentAudioCallback([this](qsizetype bytes) {
                UsageCounts sent;
                sent.liveSecondsSent = channel::pcmSeconds(bytes, channel::audioSampleRate);
                reportUsage(sent);
            });
            // The live session ended for good and has said why: the session stops as if the
            // user had stopped it, so that capture ends and the other programs get their volume
            // back. stop() keeps the engine alive until it is done.
            liveSession_->setTurnCompleteCallback([this] { finishDubStream(); });
            liveSession_->setEndedCallback([this] {
                if (running_)
                    stop();
            });
            co_await liveSession_->start();
        } else {
            openServiceConnections();
        }
        // A stop while starting ends the start: nothing may be switched on after it.
        if (running_) {
            audioListener_ = channel::EventSubscription(*environment_.messenger, channel::audioChannelName,
                                                        [this](const channel::Value& chunk) { onAudio(chunk); });
            co_await platform_.invoke(StartAudioCapture::method, captureArguments());
        }
        if (running_)
            co_await platform_.invoke(SetSourceVolume::method, volumeArgument(preferences_.originalVolume));
        if (running_)
            onStatus_(program_.isEmpty() ? texts::listeningStatus() : texts::waitingForProgram(programName_));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await stop();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> LiveDubbingEngine::stop()
{
    const auto self = shared_from_this();
    running_ = false;
    segmentTimer_->stop();
    programQuietTimer_->stop();
    if (serviceClient_)
        serviceClient_->stopKeepingWarm();
    if (liveSession_) {
        // Kept until the engine ends: a start() still running may be inside the session.
        closedSession_ = std::move(liveSession_);
        co_await closedSession_->close();
    }
    audioListener_.cancel();
    try {
        co_await platform_.invoke(StopAudioCapture::method);
    } catch (...) {
        // Capture that cannot be stopped is not the user's concern here.
    }
    if (speaking_)
        flush();
    // The turn being played ends with what the host already has.
    finishDubStream();
    onStatus_(texts::stoppedStatus());
}

QCoro::Task<> LiveDubbingEngine::setVolumes(double original, double dubbed)
{
    const auto self = shared_from_this();
    try {
        co_await platform_.invoke(SetSourceVolume::method, volumeArgument(original));
        co_await platform_.invoke(SetDubVolume::method, volumeArgument(dubbed));
    } catch (...) {
        // A volume that could not be set stays as it was.
    }
}

channel::Value LiveDubbingEngine::captureArguments()
{
    program_ = preferences_.listenTo;
    programName_ = preferences_.listenToName.isEmpty() ? program_ : preferences_.listenToName;
    programPlaying_ = false;
    if (program_.isEmpty())
        return {};
    return channel::ValueMap{{StartAudioCapture::programKey, program_.toStdString()}};
}

// Captured audio of one program comes only while it plays (even its silence then comes
// about once a second), so its arrival and its absence tell the status line.
void LiveDubbingEngine::programHeard()
{
    programQuietTimer_->start(programQuietAfter);
    if (!programPlaying_) {
        programPlaying_ = true;
        onStatus_(texts::listeningToProgram(programName_));
    }
}

void LiveDubbingEngine::programWentQuiet()
{
    programPlaying_ = false;
    if (running_)
        onStatus_(texts::waitingForProgram(programName_));
}

void LiveDubbingEngine::onAudio(const channel::Value& payload)
{
    if (!running_)
        return;
    const auto* bytes = payload.as<channel::Bytes>();
    if (!bytes || bytes->empty())
        return;
    const QByteArrayView chunk(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (!program_.isEmpty())
        programHeard();

    if (liveSession_) {
        if (mayAskServices())
            liveSession_->sendAudio(chunk.toByteArray());
        return;
    }
    if (muteUntil_ && clock_->now() < *muteUntil_)
        return;
    if (pcmBuffer_.isEmpty()) {
        bufferFrom_ = clock_->now() - captureLength(chunk.size());
        // Room for the whole buffer at once: silence fills it and is dropped every ten
        // seconds, and growing it chunk by chunk would copy it and fault in fresh pages
        // each time.
        pcmBuffer_.reserve(longestUtterance + chunk.size());
    }
    pcmBuffer_.append(chunk);
    if (rms(chunk) > speechLoudness) {
        if (!speaking_) {
            speechFrom_ = clock_->now() - captureLength(chunk.size());
            scheduleSilenceCheck();
        }
        speaking_ = true;
        lastVoiceAt_ = clock_->now();
    }
    if (pcmBuffer_.size() >= longestUtterance)
        flush();
}

// The check keeps a 220 ms beat counted from the session's start, but runs only while
// speech waits to be cut: a session listening to silence is not woken for it.
void LiveDubbingEngine::scheduleSilenceCheck()
{
    const auto sinceStart = clock_->now() - sessionStart_;
    segmentTimer_->start(silenceCheckInterval - sinceStart % silenceCheckInterval);
}

void LiveDubbingEngine::silenceCheck()
{
    if (!speaking_)
        return;
    if (lastVoiceAt_ && clock_->now() - *lastVoiceAt_ > pauseAfterSpeech)
        flush();
    else
        scheduleSilenceCheck();
}

void LiveDubbingEngine::flush()
{
    if (!speaking_ || pcmBuffer_.size() < shortestUtterance) {
        pcmBuffer_.resize(0); // keeps its room, unlike clear()
        speaking_ = false;
        return;
    }
    const auto now = clock_->now();
    const UtteranceTimes times{bufferFrom_ - sessionStart_, speechFrom_.value_or(now) - sessionStart_,
                               lastVoiceAt_.value_or(now) - sessionStart_, now};
    speaking_ = false;
    onStatus_(texts::recognisingStatus());
    queueUtterance(Utterance{std::exchange(pcmBuffer_, QByteArray()), times});
    advancePipeline();
}

// While the services keep up nothing waits long; when speech comes faster than they can
// dub it, the oldest waiting speech goes, unsent, so the dub stays near the sound.
void LiveDubbingEngine::queueUtterance(Utterance utterance)
{
    pendingBytes_ += utterance.pcm.size();
    pendingUtterances_.push_back(std::move(utterance));
    qsizetype dropped = 0;
    while (pendingBytes_ > longestBacklog && pendingUtterances_.size() > 1) {
        dropped += pendingUtterances_.front().pcm.size();
        pendingBytes_ -= pendingUtterances_.front().pcm.size();
        pendingUtterances_.pop_front();
    }
    if (dropped > 0)
        reportSkipped(dropped);
}

// The status line counts all the speech left out in this session.
void LiveDubbingEngine::reportSkipped(qsizetype bytes)
{
    skippedBytes_ += bytes;
    onStatus_(texts::speechSkipped(
        std::max<qint64>(1, std::llround(channel::pcmSeconds(skippedBytes_, channel::audioSampleRate)))));
}

void LiveDubbingEngine::openServiceConnections()
{
    if (!environment_.keepConnections)
        return;
    serviceClient_ = std::make_shared<net::KeepAliveClient>(environment_.keepWarmPeriod);
    const GoogleAiConnection& services = environment_.services;
    // A connection for each request that may be in flight.
    serviceClient_->warmUp(services.speechOrigin, services.tlsConfiguration, requestsPerService);
    if (preferences_.provider == Provider::Custom) {
        serviceClient_->warmUp(QUrl(preferences_.customEndpoint.trimmed()), services.tlsConfiguration,
                               requestsPerService);
        serviceClient_->warmUp(services.geminiOrigin, services.tlsConfiguration, requestsPerService);
    } else {
        serviceClient_->warmUp(services.geminiOrigin, services.tlsConfiguration, 2 * requestsPerService);
    }
}

GoogleAiConnection LiveDubbingEngine::serviceConnection() const
{
    GoogleAiConnection connection = environment_.services;
    connection.client = serviceClient_;
    connection.onUsage = environment_.onUsage;
    return connection;
}

QList<TranslationTurn> LiveDubbingEngine::translationContext() const
{
    if (!preferences_.translationContext)
        return {};
    return QList<TranslationTurn>(recentTranslations_.begin(), recentTranslations_.end());
}

void LiveDubbingEngine::rememberTranslation(const QString& source, const QString& translation)
{
    if (translation.isEmpty())
        return;
    recentTranslations_.push_back(TranslationTurn{source, translation});
    if (recentTranslations_.size() > contextLines)
        recentTranslations_.pop_front();
}

// The host plays clips one after another, so a clip handed over while earlier ones still
// play is heard only after them: the intake stays deaf until the last queued clip has
// ended, plus a margin for the sound server's buffer.
void LiveDubbingEngine::muteUntilQueuedDubEnds(qsizetype synthesisedBytes)
{
    const auto now = clock_->now();
    const auto startsAt = queuedDubEndsAt_ ? std::max(now, *queuedDubEndsAt_) : now;
    queuedDubEndsAt_ = startsAt + clipLength(synthesisedBytes);
    muteUntil_ = *queuedDubEndsAt_ + echoGuardMargin;
}

// Behind a long queue, when the user lets it, a dub plays faster at the same pitch so
// that the dub catches up with the speech.
QByteArray LiveDubbingEngine::paceDub(QByteArray pcm)
{
    const auto now = clock_->now();
    const auto waiting = queuedDubEndsAt_ && *queuedDubEndsAt_ > now ? *queuedDubEndsAt_ - now : 0ms;
    double tempo = 1.0;
    if (preferences_.catchUp)
        tempo = catchUp_.tempoFor(waiting);
    else
        catchUp_.reset();
    if (tempo > 1.0)
        pcm = stretchTempo(pcm, PlayPcm::dubSampleRate, tempo);
    reportCatchingUp(catchUp_.catchingUp());
    // Should no clip follow this one, catching up still ends once the queue is short again.
    if (catchUp_.catchingUp())
        caughtUpTimer_->start(waiting + clipLength(pcm.size()) - CatchUp::stopBelow + 1ms);
    return pcm;
}

void LiveDubbingEngine::reportCatchingUp(bool catchingUp)
{
    if (!catchingUp) {
        catchUp_.reset();
        caughtUpTimer_->stop();
    }
    if (catchingUp == reportedCatchingUp_)
        return;
    reportedCatchingUp_ = catchingUp;
    if (onCatchUp_)
        onCatchUp_(catchingUp);
}

QCoro::Task<> LiveDubbingEngine::playDub(QByteArray pcm)
{
    co_await platform_.invoke(PlayPcm::method, playPcmArguments(pcm, preferences_.dubbedVolume));
}

// The live path's translated speech goes to the host as it arrives, one stream per turn,
// which the host plays without breaks (its own short buffer rides out late chunks).
void LiveDubbingEngine::enqueueStudioAudio(const QByteArray& pcm)
{
    if (!running_ || !preferences_.dubbingEnabled || pcm.isEmpty())
        return;
    measureLiveDelay();
    if (!dubStreamOpen_) {
        dubStreamOpen_ = true;
        sendDubStream(shared_from_this(), StreamPcm::openMethod, streamOpenArguments(preferences_.dubbedVolume));
    }
    sendDubStream(shared_from_this(), StreamPcm::appendMethod, streamChunkArguments(pcm));
}

void LiveDubbingEngine::finishDubStream()
{
    if (!std::exchange(dubStreamOpen_, false))
        return;
    sendDubStream(shared_from_this(), StreamPcm::finishMethod, channel::Value());
}

QCoro::Task<> LiveDubbingEngine::sendDubStream(std::shared_ptr<LiveDubbingEngine> self, const char* method,
                                               channel::Value arguments)
{
    std::exception_ptr failure;
    try {
        co_await self->platform_.invoke(method, std::move(arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        self->onError_(describeFailure(failure));
}

void LiveDubbingEngine::finishLiveTurn(const QString& sourceText, const QString& translatedText)
{
    GoogleAiStudioLiveSession::HeardTurn turn;
    if (const GoogleAiStudioLiveSession* session = currentLiveSession())
        turn = session->heardTurn();
    if (turn.number == 0) // only translated speech was heard
        turn.from = turn.until = clock_->now();
    const TranscriptLine line =
        makeLine(sourceText, translatedText, texts::liveSpeaker(), QString::fromLatin1("AUTO"),
                 clock_->currentDateTime(), turn.from - sessionStart_, turn.until - sessionStart_);
    onLine_(line);
    lastLiveTurn_ = turn.number;
    lastLiveLineId_ = line.id;
    if (pendingLiveDelay_ && measuredTurn_ == turn.number)
        reportDelay(line.id, *std::exchange(pendingLiveDelay_, std::nullopt));
}

const GoogleAiStudioLiveSession* LiveDubbingEngine::currentLiveSession() const
{
    return liveSession_ ? liveSession_.get() : closedSession_.get();
}

// The live path's delay runs from the last heard fragment of a turn's speech to the
// first of its dub handed to the host. The turn's line may come before or after that.
void LiveDubbingEngine::measureLiveDelay()
{
    const GoogleAiStudioLiveSession* session = currentLiveSession();
    if (!session)
        return;
    const GoogleAiStudioLiveSession::HeardTurn& turn = session->heardTurn();
    if (turn.number == 0 || turn.number == measuredTurn_)
        return;
    measuredTurn_ = turn.number;
    const auto delay = clock_->now() - turn.until;
    if (!turn.open && lastLiveTurn_ == turn.number)
        reportDelay(lastLiveLineId_, delay);
    else
        pendingLiveDelay_ = delay;
}

void LiveDubbingEngine::reportDelay(quint64 lineId, std::chrono::milliseconds delay)
{
    if (onDelay_)
        onDelay_(lineId, delay);
}

} // namespace quorlin
