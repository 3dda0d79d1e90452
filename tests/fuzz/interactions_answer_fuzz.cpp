// Interactions (speech synthesis) answers: the search for the audio and its base64
// decoding, and the failure text of an error status.

#include <cstddef>
#include <cstdint>

#include "app/core/exception.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = interactionsUrl(QUrl(QStringLiteral("https://gemini.example")));
    const QByteArray body = fuzz::bytes(data, size);
    try {
        synthesizedAudio(fuzz::serviceAnswer(url, 200, body));
    } catch (const Exception&) {
    }
    try {
        fuzz::serviceAnswer(url, 500, body);
        fuzz::check(false, "an error status is a failure");
    } catch (const Exception&) {
    }
    return 0;
}
