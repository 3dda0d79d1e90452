// Interactions (speech synthesis) answers: the search for the audio and its base64
// decoding, and the failure text of an error status.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = interactionsUrl(QUrl(QStringLiteral("https://gemini.example")));
    fuzz::readAnswerBothWays(url, fuzz::bytes(data, size), 500,
                             [](const nlohmann::json& answer) { synthesizedAudio(answer); });
    return 0;
}
