#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin {

// What the pipeline takes from a speech recognition response.
struct RecognisedSpeech {
    QString transcript;       // the first alternative's transcript of every result, joined
    nlohmann::json bestWords; // the longest word list of any result (the earlier one on a tie)
};

// Reads "results"; absent or null counts as none. Results that are not objects or lack a
// usable first alternative are skipped. Throws quorlin::Exception when "results" is not
// a list.
RecognisedSpeech readRecognition(const nlohmann::json& response);

} // namespace quorlin
