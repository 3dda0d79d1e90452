#include "app/engine/recognition_result.h"

#include <QStringList>

#include "app/core/exception.h"
#include "app/core/json_member.h"
#include "app/core/json_text.h"
#include "app/engine/speaker_runs.h"

namespace quorlin {

namespace {

bool carriesSpeakers(const nlohmann::json& words)
{
    for (const auto& word : words) {
        if (jsonMember(word, "speakerTag") || jsonMember(word, "speakerLabel"))
            return true;
    }
    return false;
}

// The longer list wins; on a tie the earlier stays, unless only the later one names the
// speakers. A single spoken passage comes back as its words without speakers followed by
// the same words with them, and those speakers are what the lines are split by.
bool betterWordList(const nlohmann::json& candidate, const nlohmann::json& best)
{
    if (candidate.size() != best.size())
        return candidate.size() > best.size();
    return carriesSpeakers(candidate) && !carriesSpeakers(best);
}

} // namespace

RecognisedSpeech readRecognition(const nlohmann::json& response)
{
    RecognisedSpeech speech{{}, nlohmann::json::array()};
    const auto* results = jsonMember(response, "results");
    if (!results)
        return speech;
    if (!results->is_array())
        throw Exception(QString::fromLatin1("Speech recognition sent its results in an unexpected form."));
    QStringList transcripts;
    for (const auto& result : *results) {
        const auto* alternatives = jsonMember(result, "alternatives");
        if (!alternatives || !alternatives->is_array() || alternatives->empty() || !(*alternatives)[0].is_object())
            continue;
        const auto& best = (*alternatives)[0];
        const QString transcript = jsonTextForm(jsonMember(best, "transcript")).trimmed();
        if (!transcript.isEmpty())
            transcripts.append(transcript);
        const auto* words = jsonMember(best, "words");
        if (words && words->is_array() && betterWordList(*words, speech.bestWords))
            speech.bestWords = *words;
    }
    speech.transcript = transcripts.join(QLatin1Char(' ')).trimmed();
    return speech;
}

} // namespace quorlin
