#include "app/engine/cloud_path.h"

#include <algorithm>
#include <cmath>

#include "app/engine/audio_analysis.h"
#include "app/engine/tempo_stretch.h"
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

std::chrono::milliseconds captureLength(qsizetype bytes)
{
    return channel::pcmDuration(bytes, channel::audioSampleRate);
}

std::chrono::milliseconds clipLength(qsizetype synthesisedBytes)
{
    return channel::pcmDurationRounded(synthesisedBytes, PlayPcm::dubSampleRate);
}

} // namespace

CloudPath::CloudPath(DubbingSession& session, QString googleCloudApiKey, QString customApiKey)
    : session_(session), googleCloudApiKey_(std::move(googleCloudApiKey)), customApiKey_(std::move(customApiKey)),
      segmentTimer_(session_.clock().createTimer(true, [this] { silenceCheck(); })),
      caughtUpTimer_(session_.clock().createTimer(true, [this] { reportCatchingUp(false); }))
{
}

CloudPath::~CloudPath() = default;

CloudPath::Held CloudPath::held()
{
    return Held{session_.hold(), shared_from_this()};
}

QCoro::Task<> CloudPath::open()
{
    const EngineEnvironment& environment = session_.environment();
    if (!environment.keepConnections)
        co_return;
    serviceClient_ = std::make_shared<net::KeepAliveClient>(environment.keepWarmPeriod);
    const GoogleAiConnection& services = environment.services;
    // A connection for each request that may be in flight.
    serviceClient_->warmUp(services.speechOrigin, services.tlsConfiguration, requestsPerService);
    if (session_.preferences().provider == Provider::Custom) {
        serviceClient_->warmUp(QUrl(session_.preferences().customEndpoint.trimmed()), services.tlsConfiguration,
                               requestsPerService);
        serviceClient_->warmUp(services.geminiOrigin, services.tlsConfiguration, requestsPerService);
    } else {
        serviceClient_->warmUp(services.geminiOrigin, services.tlsConfiguration, 2 * requestsPerService);
    }
}

QCoro::Task<> CloudPath::stopSending()
{
    segmentTimer_->stop();
    if (serviceClient_)
        serviceClient_->stopKeepingWarm();
    co_return;
}

void CloudPath::finish()
{
    if (speaking_)
        flush();
}

bool CloudPath::mayAskServices()
{
    if (session_.mayAskServices())
        return true;
    pendingUtterances_.clear();
    pendingBytes_ = 0;
    return false;
}

void CloudPath::hear(QByteArrayView chunk)
{
    Clock& clock = session_.clock();
    if (muteUntil_ && clock.now() < *muteUntil_)
        return;
    if (pcmBuffer_.isEmpty()) {
        bufferFrom_ = clock.now() - captureLength(chunk.size());
        // Room for the whole buffer at once: silence fills it and is dropped every ten
        // seconds, and growing it chunk by chunk would copy it and fault in fresh pages
        // each time.
        pcmBuffer_.reserve(longestUtterance + chunk.size());
    }
    pcmBuffer_.append(chunk);
    if (rms(chunk) > speechLoudness) {
        if (!speaking_) {
            speechFrom_ = clock.now() - captureLength(chunk.size());
            scheduleSilenceCheck();
        }
        speaking_ = true;
        lastVoiceAt_ = clock.now();
    }
    if (pcmBuffer_.size() >= longestUtterance)
        flush();
}

// The check keeps a 220 ms beat counted from the session's start, but runs only while
// speech waits to be cut: a session listening to silence is not woken for it.
void CloudPath::scheduleSilenceCheck()
{
    const auto sinceStart = session_.sinceStart(session_.clock().now());
    segmentTimer_->start(silenceCheckInterval - sinceStart % silenceCheckInterval);
}

void CloudPath::silenceCheck()
{
    if (!speaking_)
        return;
    if (lastVoiceAt_ && session_.clock().now() - *lastVoiceAt_ > pauseAfterSpeech)
        flush();
    else
        scheduleSilenceCheck();
}

void CloudPath::flush()
{
    if (!speaking_ || pcmBuffer_.size() < shortestUtterance) {
        pcmBuffer_.resize(0); // keeps its room, unlike clear()
        speaking_ = false;
        return;
    }
    const auto now = session_.clock().now();
    const UtteranceTimes times{session_.sinceStart(bufferFrom_), session_.sinceStart(speechFrom_.value_or(now)),
                               session_.sinceStart(lastVoiceAt_.value_or(now)), now};
    speaking_ = false;
    session_.reports().onStatus(texts::recognisingStatus());
    queueUtterance(Utterance{std::exchange(pcmBuffer_, QByteArray()), times});
    advancePipeline();
}

// While the services keep up nothing waits long; when speech comes faster than they can
// dub it, the oldest waiting speech goes, unsent, so the dub stays near the sound.
void CloudPath::queueUtterance(Utterance utterance)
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
void CloudPath::reportSkipped(qsizetype bytes)
{
    skippedBytes_ += bytes;
    session_.reports().onStatus(texts::speechSkipped(
        std::max<qint64>(1, std::llround(channel::pcmSeconds(skippedBytes_, channel::audioSampleRate)))));
}

GoogleAiConnection CloudPath::serviceConnection() const
{
    GoogleAiConnection connection = session_.environment().services;
    connection.client = serviceClient_;
    connection.onUsage = session_.environment().onUsage;
    return connection;
}

QList<TranslationTurn> CloudPath::translationContext() const
{
    if (!session_.preferences().translationContext)
        return {};
    return QList<TranslationTurn>(recentTranslations_.begin(), recentTranslations_.end());
}

void CloudPath::rememberTranslation(const QString& source, const QString& translation)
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
void CloudPath::muteUntilQueuedDubEnds(qsizetype synthesisedBytes)
{
    const auto now = session_.clock().now();
    const auto startsAt = queuedDubEndsAt_ ? std::max(now, *queuedDubEndsAt_) : now;
    queuedDubEndsAt_ = startsAt + clipLength(synthesisedBytes);
    muteUntil_ = *queuedDubEndsAt_ + echoGuardMargin;
}

// Behind a long queue, when the user lets it, a dub plays faster at the same pitch so
// that the dub catches up with the speech.
QByteArray CloudPath::paceDub(QByteArray pcm)
{
    const auto now = session_.clock().now();
    const auto waiting = queuedDubEndsAt_ && *queuedDubEndsAt_ > now ? *queuedDubEndsAt_ - now : 0ms;
    double tempo = 1.0;
    if (session_.preferences().catchUp)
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

void CloudPath::reportCatchingUp(bool catchingUp)
{
    if (!catchingUp) {
        catchUp_.reset();
        caughtUpTimer_->stop();
    }
    if (catchingUp == reportedCatchingUp_)
        return;
    reportedCatchingUp_ = catchingUp;
    if (session_.reports().onCatchUp)
        session_.reports().onCatchUp(catchingUp);
}

} // namespace quorlin
