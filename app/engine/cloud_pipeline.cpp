// The cloud path's pipeline. Every step of every utterance starts as soon as what it
// needs is there and its service has a free slot (two requests in flight per service),
// so the next utterance is recognised while the runs of one are translated, and one run
// is synthesised while the next is translated and synthesised. What reaches the user
// does not overlap: lines and dubs are handed out strictly in the order of the speech,
// each line after the dub before it.

#include <algorithm>

#include "app/core/exception.h"
#include "app/engine/audio_analysis.h"
#include "app/engine/cloud_path.h"
#include "app/engine/recognition_result.h"
#include "app/engine/wave_header.h"
#include "app/i18n/interface_texts.h"
#include "app/services/prebuilt_voices.h"
#include "channel/contract.h"

namespace quorlin {

using namespace std::chrono_literals;

namespace {

// The longest the dub may lag behind the speech it translates: speech that could not be
// sent, or whose dub could not start, within this time after it ended is left out.
constexpr auto longestDubDelay = 20s;

struct RunVoice {
    QString gender;
    QString voice; // empty: the gender's standard voice
};

// Without automatic gender every run is male. With a voice per speaker the run's median
// pitch picks the voice and, with automatic gender, also the gender: it holds over
// the whole run where the gender estimate looks at one short span.
RunVoice chooseRunVoice(QByteArrayView runAudio, const AppPreferences& preferences)
{
    RunVoice chosen{QString::fromLatin1("MALE"), QString()};
    if (preferences.automaticGender)
        chosen.gender = estimateGender(runAudio);
    if (!preferences.voicePerSpeaker)
        return chosen;
    const std::optional<double> pitch = estimatePitchHz(runAudio);
    if (!pitch) {
        chosen.voice = standardVoice(chosen.gender);
        return chosen;
    }
    if (preferences.automaticGender)
        chosen.gender = *pitch < lowestFemalePitchHz ? QString::fromLatin1("MALE") : QString::fromLatin1("FEMALE");
    chosen.voice = voiceForSpeaker(chosen.gender, *pitch);
    return chosen;
}

// Built outside the coroutine: g++ 12 mishandles braced maps with string literals
// inside them.
channel::Value playPcmArguments(const QByteArray& pcm, double volume)
{
    using channel::platform::PlayPcm;
    return channel::ValueMap{{PlayPcm::dataKey, channel::Bytes(pcm.begin(), pcm.end())},
                             {PlayPcm::sampleRateKey, PlayPcm::dubSampleRate},
                             {PlayPcm::volumeKey, volume}};
}

} // namespace

GoogleAiService CloudPath::makeService() const
{
    return GoogleAiService(session_.preferences(), googleCloudApiKey_, customApiKey_, serviceConnection());
}

// Each call may start requests whose ends call it again; a call from inside another
// (a request that failed at once) only asks the running one for another round.
void CloudPath::advancePipeline()
{
    if (advancing_) {
        advanceAgain_ = true;
        return;
    }
    advancing_ = true;
    do {
        advanceAgain_ = false;
        sendUtterances();
        startTranslations();
        startSyntheses();
        handOverInOrder();
    } while (advanceAgain_);
    advancing_ = false;
}

// Before anything is sent: the speech ended too long ago, or the dubs already queued
// for the host play too long for this one's to start in time.
bool CloudPath::tooLateToDub(const UtteranceTimes& times) const
{
    const auto now = session_.clock().now();
    const auto dubStartsAt = queuedDubEndsAt_ ? std::max(now, *queuedDubEndsAt_) : now;
    return dubStartsAt - (session_.startedAt() + times.speechUntil) > longestDubDelay;
}

void CloudPath::sendUtterances()
{
    while (recognitionsInFlight_ < requestsPerService && !pendingUtterances_.empty()) {
        Utterance utterance = std::move(pendingUtterances_.front());
        pendingUtterances_.pop_front();
        pendingBytes_ -= utterance.pcm.size();
        if (tooLateToDub(utterance.times)) {
            reportSkipped(utterance.pcm.size());
            continue;
        }
        if (!mayAskServices())
            return;
        auto job = std::make_shared<UtteranceJob>();
        job->utterance = std::move(utterance);
        jobs_.push_back(job);
        ++recognitionsInFlight_;
        recognizeJob(held(), job);
    }
}

// Translations go out in the order of the runs, across utterances; an utterance whose
// recognition has not come back holds back the ones after it.
void CloudPath::startTranslations()
{
    for (const Job& job : jobs_) {
        if (translationsInFlight_ >= requestsPerService || !job->recognised)
            return;
        const std::size_t end = std::min(job->runs.size(), job->requestLimit);
        for (std::size_t index = job->handedOver; index < end; ++index) {
            RunJob& run = job->runs[index];
            if (run.translating || run.translation || run.failure)
                continue;
            if (translationsInFlight_ >= requestsPerService || !mayAskServices())
                return;
            run.translating = true;
            ++translationsInFlight_;
            translateRun(held(), job, index);
        }
    }
}

// Syntheses go out in the order of the runs too: a run still being translated holds
// back the ones after it.
void CloudPath::startSyntheses()
{
    if (!session_.preferences().dubbingEnabled)
        return;
    for (const Job& job : jobs_) {
        if (!job->recognised)
            return;
        const std::size_t end = std::min(job->runs.size(), job->requestLimit);
        for (std::size_t index = job->handedOver; index < end; ++index) {
            RunJob& run = job->runs[index];
            if (run.failure)
                break;
            if (!run.translation)
                return;
            if (run.translation->isEmpty() || run.synthesising || run.dub)
                continue;
            if (synthesesInFlight_ >= requestsPerService || !mayAskServices())
                return;
            run.synthesising = true;
            ++synthesesInFlight_;
            synthesizeRun(held(), job, index);
        }
    }
}

// Hands out the next line, dub, failure or end of an utterance, in the order of the speech.
void CloudPath::handOverInOrder()
{
    while (!handingOver_ && !jobs_.empty()) {
        const Job job = jobs_.front();
        if (job->failure) {
            jobs_.pop_front();
            session_.reports().onError(*job->failure);
            continue;
        }
        if (!job->recognised)
            return;
        bool failed = false;
        bool abandoned = false; // stopped for its usage: what it still needs is never asked for
        while (job->handedOver < job->runs.size()) {
            RunJob& run = job->runs[job->handedOver];
            if (run.failure && !run.translation) {
                failed = true;
                break;
            }
            if (!run.translation) {
                if (session_.stoppedByUsage() && !run.translating) {
                    abandoned = true;
                    break;
                }
                return;
            }
            if (run.translation->isEmpty()) {
                ++job->handedOver;
                continue;
            }
            if (!run.lineShown) {
                TranscriptLine line = session_.makeLine(run.run.text, *run.translation, texts::speaker(run.run.label),
                                                        run.gender, run.spokenFrom, run.spokenUntil);
                line.voice = run.voice;
                run.lineShown = true;
                run.lineId = line.id;
                session_.reports().onLine(line);
            }
            if (run.failure) {
                failed = true;
                break;
            }
            if (!run.dub) {
                if (session_.stoppedByUsage() && !run.synthesising && session_.preferences().dubbingEnabled) {
                    abandoned = true;
                    break;
                }
                if (run.synthesising || session_.preferences().dubbingEnabled)
                    return;
                ++job->handedOver; // dubbing is off
                continue;
            }
            if (!session_.preferences().dubbingEnabled) {
                ++job->handedOver;
                continue;
            }
            QByteArray pcm = paceDub(stripWaveHeader(*run.dub));
            muteUntilQueuedDubEnds(pcm.size());
            if (job->utterance.times.closedAt)
                session_.reportDelay(run.lineId, session_.clock().now() - *job->utterance.times.closedAt);
            handingOver_ = true;
            handOverRun(held(), job, job->handedOver, std::move(pcm));
            return;
        }
        jobs_.pop_front();
        if (failed)
            session_.reports().onError(*job->runs[job->handedOver].failure);
        else if (!abandoned && !job->runs.empty())
            session_.reports().onStatus(texts::readyStatus());
    }
}

// The runs of a recognised utterance, each with its voice and its place in the session.
// An answer without speech gives no runs: the utterance ends without a word.
void CloudPath::takeRuns(UtteranceJob& job, const nlohmann::json& response)
{
    const RecognisedSpeech speech = readRecognition(response);
    if (speech.transcript.isEmpty())
        return;
    QList<SpeakerUtterance> runs = groupSpeakerWords(speech.bestWords);
    if (runs.isEmpty())
        runs.append(SpeakerUtterance{QString::fromLatin1("1"), speech.transcript, std::nullopt, std::nullopt});
    const UtteranceTimes& times = job.utterance.times;
    for (SpeakerUtterance& run : runs) {
        RunJob runJob;
        RunVoice voice = chooseRunVoice(speakerAudio(job.utterance.pcm, run), session_.preferences());
        runJob.gender = std::move(voice.gender);
        runJob.voice = std::move(voice.voice);
        // A run's word times place it inside the utterance's audio.
        runJob.spokenFrom = run.startMs ? times.audioFrom + std::chrono::milliseconds(*run.startMs) : times.speechFrom;
        runJob.spokenUntil = run.endMs ? times.audioFrom + std::chrono::milliseconds(*run.endMs) : times.speechUntil;
        runJob.run = std::move(run);
        job.runs.push_back(std::move(runJob));
    }
}

// A failed run ends its utterance there: no further requests for the runs after it.
void CloudPath::failRun(UtteranceJob& job, std::size_t index, QString failure)
{
    job.runs[index].failure = std::move(failure);
    job.requestLimit = std::min(job.requestLimit, index + 1);
}

QCoro::Task<> CloudPath::recognizeJob(Held held, Job job)
{
    const GoogleAiService service = held.path->makeService();
    try {
        const nlohmann::json response = co_await service.recognize(job->utterance.pcm);
        held.path->takeRuns(*job, response);
    } catch (...) {
        job->failure = describeFailure(std::current_exception());
    }
    job->recognised = true;
    --held.path->recognitionsInFlight_;
    held.path->advancePipeline();
}

QCoro::Task<> CloudPath::translateRun(Held held, Job job, std::size_t index)
{
    const GoogleAiService service = held.path->makeService();
    // Overlapping translations carry the lines known when each request is built.
    QList<TranslationTurn> earlier = held.path->translationContext();
    try {
        QString translation = co_await service.translate(job->runs[index].run.text, std::move(earlier));
        held.path->rememberTranslation(job->runs[index].run.text, translation);
        job->runs[index].translation = std::move(translation);
    } catch (...) {
        held.path->failRun(*job, index, describeFailure(std::current_exception()));
    }
    job->runs[index].translating = false;
    --held.path->translationsInFlight_;
    held.path->advancePipeline();
}

QCoro::Task<> CloudPath::synthesizeRun(Held held, Job job, std::size_t index)
{
    const GoogleAiService service = held.path->makeService();
    try {
        QByteArray dub =
            co_await service.synthesize(*job->runs[index].translation, job->runs[index].gender, job->runs[index].voice);
        job->runs[index].dub = std::move(dub);
    } catch (...) {
        held.path->failRun(*job, index, describeFailure(std::current_exception()));
    }
    job->runs[index].synthesising = false;
    --held.path->synthesesInFlight_;
    held.path->advancePipeline();
}

QCoro::Task<> CloudPath::handOverRun(Held held, Job job, std::size_t index, QByteArray pcm)
{
    try {
        DubbingSession& session = held.path->session_;
        co_await session.platform().invoke(channel::platform::PlayPcm::method,
                                           playPcmArguments(pcm, session.preferences().dubbedVolume));
        job->runs[index].dub.reset(); // the host has its own copy
        ++job->handedOver;
    } catch (...) {
        held.path->failRun(*job, index, describeFailure(std::current_exception()));
    }
    held.path->handingOver_ = false;
    held.path->advancePipeline();
}

} // namespace quorlin
