// Speech recognition answers: the results read, the words grouped into speaker runs, and
// each run's audio cut out of utterances of several lengths and analysed.

#include <cstddef>
#include <cstdint>

#include "app/core/exception.h"
#include "app/engine/audio_analysis.h"
#include "app/engine/recognition_result.h"
#include "app/engine/speaker_runs.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = recognizeUrl(QUrl(QStringLiteral("https://speech.example")), QStringLiteral("key"));
    RecognisedSpeech speech;
    try {
        speech = readRecognition(fuzz::serviceAnswer(url, 200, fuzz::bytes(data, size)));
    } catch (const Exception&) {
        return 0;
    }
    const QList<SpeakerUtterance> runs = groupSpeakerWords(speech.bestWords);
    for (const SpeakerUtterance& run : runs)
        fuzz::check(!run.label.isEmpty() && !run.text.trimmed().isEmpty(), "a run has a label and words");

    // Utterances shorter than a slice, around the margins, and of two seconds (odd, so that
    // no slice can rely on whole samples). Each has its own allocation of its exact size,
    // so that a slice reaching past the end is caught.
    static const QList<QByteArray> utterances = [] {
        QList<QByteArray> list;
        for (const qsizetype length : {0, 399, 3201, 64001}) {
            QByteArray utterance(length, Qt::Uninitialized);
            for (qsizetype i = 0; i < length; ++i)
                utterance[i] = static_cast<char>(i * 7);
            list.append(utterance);
        }
        return list;
    }();
    for (const QByteArray& utterance : utterances) {
        for (const SpeakerUtterance& run : runs) {
            const QByteArrayView audio = speakerAudio(utterance, run);
            fuzz::check(audio.data() >= utterance.constData()
                            && audio.data() + audio.size() <= utterance.constData() + utterance.size(),
                        "a run's audio lies inside its utterance");
            estimateGender(audio);
        }
    }
    return 0;
}
