// Chat-completions answers: the translation (Markdown taken out), or the failure text of an error status.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"

using namespace quorlin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = chatCompletionsUrl(QStringLiteral("https://chat.example/v1"));
    fuzz::readAnswerBothWays(url, fuzz::bytes(data, size), 400,
                             [](const nlohmann::json& answer) { chatCompletionsTranslationText(answer); });
    fuzz::checkMarkdownRemoval(fuzz::bytes(data, size));
    return 0;
}
