// The engine's own work on captured audio, per second of audio and for one 10-second
// utterance, next to a plain copy of the same bytes as the reference.
//   build/ci/bench/app/engine/engine_bench

#include <cmath>
#include <cstring>
#include <numbers>

#include <QByteArray>
#include <benchmark/benchmark.h>

#include "app/engine/audio_analysis.h"
#include "app/engine/recognition_result.h"
#include "app/engine/speaker_runs.h"
#include "app/engine/wave_header.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"
#include "channel/value.h"

namespace {

constexpr qsizetype oneSecond = quorlin::channel::pcmBytes(std::chrono::seconds(1), quorlin::channel::audioSampleRate);
// A typical capture packet.
constexpr qsizetype chunkBytes =
    quorlin::channel::pcmBytes(std::chrono::milliseconds(20), quorlin::channel::audioSampleRate);

QByteArray speechLike(qsizetype bytes)
{
    QByteArray pcm(bytes, '\0');
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const double t = static_cast<double>(i / 2) / quorlin::channel::audioSampleRate;
        const auto s = static_cast<qint16>(6000 * std::sin(2 * std::numbers::pi * 130 * t)
                                           + 2000 * std::sin(2 * std::numbers::pi * 390 * t));
        pcm[i] = static_cast<char>(s & 0xFF);
        pcm[i + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
    return pcm;
}

// A diarized answer for 10 s of speech: 30 words of two speakers.
std::string recognitionAnswer()
{
    nlohmann::json plain = nlohmann::json::array();
    nlohmann::json tagged = nlohmann::json::array();
    for (int i = 0; i < 30; ++i) {
        nlohmann::json word = {{"startTime", std::to_string(i * 0.3) + "s"},
                               {"endTime", std::to_string(i * 0.3 + 0.25) + "s"},
                               {"word", "word" + std::to_string(i)}};
        plain.push_back(word);
        word["speakerTag"] = i < 15 ? 1 : 2;
        tagged.push_back(word);
    }
    nlohmann::json answer = {{"results",
                              {{{"alternatives", {{{"transcript", "thirty words"}, {"words", plain}}}}},
                               {{"alternatives", {{{"words", tagged}}}}}}}};
    return answer.dump();
}

void BM_CopyOneSecond_Reference(benchmark::State& state)
{
    const QByteArray pcm = speechLike(oneSecond);
    QByteArray target(oneSecond, '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), pcm.constData(), oneSecond);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOneSecond_Reference);

void BM_RmsOneSecondIn20msChunks(benchmark::State& state)
{
    const QByteArray pcm = speechLike(oneSecond);
    for (auto _ : state) {
        for (qsizetype at = 0; at < oneSecond; at += chunkBytes)
            benchmark::DoNotOptimize(quorlin::rms(QByteArrayView(pcm).sliced(at, chunkBytes)));
    }
}
BENCHMARK(BM_RmsOneSecondIn20msChunks);

void BM_EstimateGenderOneSecond(benchmark::State& state)
{
    const QByteArray pcm = speechLike(oneSecond);
    for (auto _ : state)
        benchmark::DoNotOptimize(quorlin::estimateGender(pcm));
}
BENCHMARK(BM_EstimateGenderOneSecond);

void BM_CopyTenSeconds_Reference(benchmark::State& state)
{
    const QByteArray pcm = speechLike(10 * oneSecond);
    for (auto _ : state) {
        QByteArray copy(pcm.constData(), pcm.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyTenSeconds_Reference);

// Intake of 10 s in 20 ms chunks (loudness, buffering), the flush, and the pipeline's
// local steps for the answer: reading it, speaker runs, each run's slice and pitch
// estimate, header removal and the playback request's copy of a 5-second dub.
void BM_TenSecondUtteranceLocalWork(benchmark::State& state)
{
    const QByteArray captured = speechLike(10 * oneSecond);
    const std::string answer = recognitionAnswer();
    constexpr qsizetype fiveSecondDub =
        quorlin::channel::pcmBytes(std::chrono::seconds(5), quorlin::channel::platform::PlayPcm::dubSampleRate);
    const QByteArray dub =
        "RIFF" + QByteArray(4, '\0') + "WAVE" + QByteArray(32, '\0') + QByteArray(fiveSecondDub, '\x10');
    for (auto _ : state) {
        QByteArray buffer;
        int loud = 0;
        for (qsizetype at = 0; at < captured.size(); at += chunkBytes) {
            const auto chunk = QByteArrayView(captured).sliced(at, chunkBytes);
            buffer.append(chunk);
            loud += quorlin::rms(chunk) > 260.0;
        }
        const QByteArray utterance = std::exchange(buffer, QByteArray());

        const auto speech = quorlin::readRecognition(nlohmann::json::parse(answer));
        for (const auto& run : quorlin::groupSpeakerWords(speech.bestWords)) {
            benchmark::DoNotOptimize(quorlin::estimateGender(quorlin::speakerAudio(utterance, run)));
            const QByteArray pcm = quorlin::stripWaveHeader(dub);
            quorlin::channel::Value request(quorlin::channel::Bytes(pcm.begin(), pcm.end()));
            benchmark::DoNotOptimize(request);
        }
        benchmark::DoNotOptimize(loud);
    }
}
BENCHMARK(BM_TenSecondUtteranceLocalWork);

} // namespace
