// Gemini generateContent answers: the translation (Markdown taken out), or the failure text of an error status.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = geminiTranslateUrl(QUrl(QStringLiteral("https://gemini.example")), QStringLiteral("key"));
    fuzz::readAnswerBothWays(url, fuzz::bytes(data, size), 400,
                             [](const nlohmann::json& answer) { geminiTranslationText(answer); });
    fuzz::checkMarkdownRemoval(fuzz::bytes(data, size));
    return 0;
}
