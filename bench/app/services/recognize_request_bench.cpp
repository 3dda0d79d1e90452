// The local cost of one recognition round for a 10-second utterance: the request body
// (base64 and JSON) and the parsing of a diarized response, next to a plain copy of
// the same audio bytes.
#include <cmath>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>

#include "app/services/google_ai_wire.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace {

constexpr int kSampleRate = quorlin::channel::audioSampleRate;
constexpr qsizetype kAudioBytes = quorlin::channel::pcmBytes(std::chrono::seconds(10), kSampleRate); // 320,000
const QString kSpeechHost = QStringLiteral("speech.googleapis.com"); // named in failure texts only

// Speech-like 16-bit samples: two tones and noise, so base64 sees varied bytes.
QByteArray utterance()
{
    // Left unfilled because the loop below writes both bytes of each frame.
    QByteArray audio(kAudioBytes, Qt::Uninitialized);
    // The fixed seed gives each run the same audio, so timings can be compared between runs.
    quint32 noise = 12345;
    for (qsizetype i = 0; i < quorlin::channel::pcmFrames(kAudioBytes); ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which keeps the sequence well defined.
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / kSampleRate;
        // The shift keeps the top 12 bits, 0 to 4095, so the noise spans -2048 to 2047. The sum
        // stays within about 10,548 of zero, which the cast to 16 bits can hold.
        const double value = 6000.0 * std::sin(2 * M_PI * 180 * t) + 2500.0 * std::sin(2 * M_PI * 1270 * t)
                             + static_cast<double>(noise >> 20) - 2048.0;
        const auto sample = static_cast<qint16>(value);
        // Low byte first, whatever the host's byte order: a sample of -2 (0xfffe) is stored as fe
        // ff.
        audio[2 * i] = static_cast<char>(sample & 0xff);
        audio[2 * i + 1] = static_cast<char>((sample >> 8) & 0xff);
    }
    return audio;
}

// What Speech-to-Text returns for about ten seconds of two speakers: a first result
// without speaker tags and a last one with every word tagged.
QByteArray diarizedResponse()
{
    static const char* const words[] = {"Good",      "evening", "and",   "welcome", "back",   "to",     "the",
                                        "programme", "tonight", "we",    "talk",    "about",  "rivers", "Thank",
                                        "you",       "it's",    "great", "to",      "be",     "here",   "the",
                                        "water",     "levels",  "have",  "been",    "rising", "all",    "week"};
    nlohmann::json plain = nlohmann::json::array();
    nlohmann::json tagged = nlohmann::json::array();
    std::string transcript;
    double at = 0.1;
    int index = 0;
    for (const char* word : words) {
        // Printing rounds to six decimals and the cut leaves three, so 0.44 becomes "0.440s". This
        // holds below 10 seconds; the last of the 28 words ends at about 9.58.
        const auto offset = [](double seconds) { return std::to_string(seconds).substr(0, 5) + "s"; };
        nlohmann::json entry = {{"startTime", offset(at)}, {"endTime", offset(at + 0.3)}, {"word", word}};
        // Copied before the tag is added, so the first result's words stay untagged.
        plain.push_back(entry);
        // Words 0 to 12, "Good" to "rivers", go to speaker 1; "Thank" and the rest go to speaker
        // 2.
        entry["speakerTag"] = index < 13 ? 1 : 2;
        tagged.push_back(entry);
        transcript += (transcript.empty() ? "" : " ") + std::string(word);
        at += 0.34;
        ++index;
    }
    // The JSON library turns a list of pairs that each start with a string into an object and
    // other lists into arrays, so the depth of the braces decides the shape.
    const nlohmann::json response = {
        {"results",
         {{{"alternatives", {{{"transcript", transcript}, {"confidence", 0.92}, {"words", plain}}}},
           {"resultEndTime", "9.980s"},
           {"languageCode", "en-us"}},
          {{"alternatives", {{{"words", tagged}}}}, {"resultEndTime", "9.980s"}, {"languageCode", "en-us"}}}},
        {"totalBilledTime", "10s"},
        {"requestId", "4813047359283742123"}};
    // Indented output, so the parser also has to step over line breaks and spaces.
    return QByteArray::fromStdString(response.dump(2));
}

// Times building and parsing together. Both inputs are made before the loop and stay out of the
// measurement.
void RecognizeRequestAndResponse(benchmark::State& state)
{
    const QByteArray audio = utterance();
    const QByteArray response = diarizedResponse();
    for (auto _ : state) {
        QByteArray body = quorlin::recognizeRequestBody(audio, QStringLiteral("en-US"));
        nlohmann::json parsed = quorlin::parseResponseBody(response, kSpeechHost, 200);
        benchmark::DoNotOptimize(body.data());
        benchmark::DoNotOptimize(parsed);
    }
    // Counts audio bytes only, although the time includes the parsing, so the rate comes out lower
    // than for the request alone.
    state.SetBytesProcessed(state.iterations() * kAudioBytes);
    state.counters["response_bytes"] = static_cast<double>(response.size());
}
BENCHMARK(RecognizeRequestAndResponse)->Unit(benchmark::kMicrosecond);

// Uses the same audio and call as the combined benchmark, so the difference between the two is
// roughly the cost of parsing.
void RecognizeRequestOnly(benchmark::State& state)
{
    const QByteArray audio = utterance();
    for (auto _ : state) {
        QByteArray body = quorlin::recognizeRequestBody(audio, QStringLiteral("en-US"));
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * kAudioBytes);
}
BENCHMARK(RecognizeRequestOnly)->Unit(benchmark::kMicrosecond);

void DiarizedResponseParse(benchmark::State& state)
{
    const QByteArray response = diarizedResponse();
    for (auto _ : state) {
        nlohmann::json parsed = quorlin::parseResponseBody(response, kSpeechHost, 200);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(DiarizedResponseParse)->Unit(benchmark::kMicrosecond);

// The floor: copying the utterance once.
void MemcpyOfTheUtterance(benchmark::State& state)
{
    const QByteArray audio = utterance();
    // Allocated once, so the loop measures the copy without an allocation per pass.
    QByteArray copy(kAudioBytes, Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), audio.constData(), static_cast<std::size_t>(kAudioBytes));
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kAudioBytes);
}
BENCHMARK(MemcpyOfTheUtterance)->Unit(benchmark::kMicrosecond);

} // namespace
