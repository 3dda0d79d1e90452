/*
 * Relays captured audio to a Gemini Live session and streams the translated speech that returns to
 * the host. open() creates the session and wires its callbacks: audio goes through
 * enqueueStudioAudio, a finished transcript becomes a line, and the end of a turn closes the host
 * stream. stopSending() retires the session and finish() ends whatever stream is still open. A
 * turn's line and its first dub can come in either order, so the delay is matched to its line by
 * turn number.
 */
#include "app/engine/studio_path.h"

#include "app/core/exception.h"
#include "app/i18n/interface_texts.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace quorlin {

using namespace channel::platform;

namespace {

// Arguments are built outside the coroutines: g++ 12 mishandles braced maps with
// string literals inside them.
channel::Value streamOpenArguments(double volume)
{
    return channel::ValueMap{{StreamPcm::volumeKey, volume}};
}

channel::Value streamChunkArguments(const QByteArray& pcm)
{
    return channel::ValueMap{{StreamPcm::dataKey, channel::Bytes(pcm.begin(), pcm.end())}};
}

} // namespace

StudioPath::StudioPath(DubbingSession& session, QString apiKey) : session_(session), apiKey_(std::move(apiKey)) {}

StudioPath::~StudioPath() = default;

QCoro::Task<> StudioPath::open()
{
    const EngineEnvironment& environment = session_.environment();
    // The callbacks capture a bare this, which holds because the path owns the session. The member
    // is set before start() is awaited, so stopSending() can find and close a session that is
    // still starting.
    liveSession_ = std::make_unique<GoogleAiStudioLiveSession>(
        GoogleAiStudioLiveSession::Settings{.apiKey = apiKey_,
                                            .preferences = &session_.preferences(),
                                            .server = environment.studioServer,
                                            .limits = environment.studioLimits,
                                            .clock = &session_.clock(),
                                            .tls = environment.studioTls},
        GoogleAiStudioLiveSession::Callbacks{
            .onTranslatedAudio =
                [this](const QByteArray& pcm) {
                    // Counted before enqueueStudioAudio, which may drop the audio: what was
                    // received counts as usage even when it is not played.
                    UsageCounts received;
                    received.studioSecondsReceived = channel::pcmSeconds(pcm.size(), StreamPcm::sampleRate);
                    session_.reportUsage(received);
                    enqueueStudioAudio(pcm);
                },
            .onError = [this](const QString& text) { session_.reports().onError(text); },
            .onStatus = [this](const QString& text) { session_.reports().onStatus(text); },
            .onTranscript = [this](const QString& source,
                                   const QString& translated) { finishStudioTurn(source, translated); },
            .onTurnComplete = [this] { finishDubStream(); },
            .onSentAudio =
                [this](qsizetype bytes) {
                    UsageCounts sent;
                    sent.studioSecondsSent = channel::pcmSeconds(bytes, channel::audioSampleRate);
                    session_.reportUsage(sent);
                },
            // The studio session ended for good and has said why: the session stops as if the
            // user had stopped it, so that capture ends and the other programs get their
            // volume back.
            .onEnded =
                [this] {
                    // A session that is no longer running is not stopped a second time.
                    if (session_.running())
                        session_.stop();
                }});
    co_await liveSession_->start();
}

void StudioPath::hear(QByteArrayView chunk)
{
    // Once stopSending() has moved the session away, late chunks end here.
    if (liveSession_ && session_.mayAskServices())
        liveSession_->sendAudio(chunk.toByteArray());
}

QCoro::Task<> StudioPath::stopSending()
{
    if (!liveSession_)
        co_return;
    // The move comes before the wait, so hear() finds no session while close() is still in
    // progress, yet the object stays alive for it.
    closedSession_ = std::move(liveSession_);
    co_await closedSession_->close();
}

// The turn being played ends with what the host already has.
void StudioPath::finish()
{
    finishDubStream();
}

void StudioPath::enqueueStudioAudio(const QByteArray& pcm)
{
    if (!session_.running() || !session_.preferences().dubbingEnabled || pcm.isEmpty())
        return;
    // Measured before the audio is sent, and ahead of the stream's opening, so that the delay ends
    // at the handover.
    measureStudioDelay();
    if (!dubStreamOpen_) {
        // The stream opens with a turn's first playable audio, so a turn without any opens none.
        // The volume sent is the one set at that moment.
        dubStreamOpen_ = true;
        sendDubStream(session_.hold(), shared_from_this(), StreamPcm::openMethod,
                      streamOpenArguments(session_.preferences().dubbedVolume));
    }
    sendDubStream(session_.hold(), shared_from_this(), StreamPcm::appendMethod, streamChunkArguments(pcm));
}

void StudioPath::finishDubStream()
{
    // The flag is cleared as it is read, so onTurnComplete followed by finish() sends a single
    // finish request, and the next audio opens a new stream.
    if (!std::exchange(dubStreamOpen_, false))
        return;
    sendDubStream(session_.hold(), shared_from_this(), StreamPcm::finishMethod, channel::Value());
}

// Static, with both owners taken by value: they live in the coroutine's frame and keep the path
// alive until the host has answered. The callers do not await the task, so a failure is caught
// here and goes to the error callback.
QCoro::Task<> StudioPath::sendDubStream([[maybe_unused]] std::shared_ptr<void> held, std::shared_ptr<StudioPath> self,
                                        const char* method, channel::Value arguments)
{
    std::exception_ptr failure;
    try {
        co_await self->session_.platform().invoke(method, std::move(arguments));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        self->session_.reports().onError(describeFailure(failure));
}

void StudioPath::finishStudioTurn(const QString& sourceText, const QString& translatedText)
{
    // Stays at its defaults when there is no session to ask.
    GoogleAiStudioLiveSession::HeardTurn turn;
    if (const GoogleAiStudioLiveSession* current = currentStudioSession())
        turn = current->heardTurn();
    if (turn.number == 0) // only translated speech was heard
        turn.from = turn.until = session_.clock().now();
    const TranscriptLine line =
        session_.makeLine(sourceText, translatedText, texts::studioSpeaker(), QString::fromLatin1("AUTO"),
                          session_.sinceStart(turn.from), session_.sinceStart(turn.until));
    session_.reports().onLine(line);
    lastStudioTurn_ = turn.number;
    lastStudioLineId_ = line.id;
    // The dub came first and its delay has been waiting for this line. The exchange empties it, so
    // it is reported once.
    if (pendingStudioDelay_ && measuredTurn_ == turn.number)
        session_.reportDelay(line.id, *std::exchange(pendingStudioDelay_, std::nullopt));
}

// After stopSending() the closed session answers, so a last turn can still get its times; null
// before open().
const GoogleAiStudioLiveSession* StudioPath::currentStudioSession() const
{
    return liveSession_ ? liveSession_.get() : closedSession_.get();
}

// The turn's line may come before or after its first dub.
void StudioPath::measureStudioDelay()
{
    const GoogleAiStudioLiveSession* current = currentStudioSession();
    if (!current)
        return;
    const GoogleAiStudioLiveSession::HeardTurn& turn = current->heardTurn();
    // Only the first audio of a heard turn is measured; later pieces carry the same number and
    // return here.
    if (turn.number == 0 || turn.number == measuredTurn_)
        return;
    measuredTurn_ = turn.number;
    const auto delay = session_.clock().now() - turn.until;
    // If turn 3 already has its line, the delay is reported at once. Otherwise it waits until
    // finishStudioTurn makes the line for turn 3.
    if (!turn.open && lastStudioTurn_ == turn.number)
        session_.reportDelay(lastStudioLineId_, delay);
    else
        pendingStudioDelay_ = delay;
}

} // namespace quorlin
