// How the service reads the services' responses and the user's endpoint.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/exception.h"
#include "app/services/google_ai_wire.h"

namespace quorlin {
namespace {

using nlohmann::json;

// Runs `read` and returns its failure text, or nothing when it did not fail.
template <typename Read>
std::optional<std::string> failureOf(Read read)
{
    try {
        read();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return std::nullopt;
}

struct TextCase {
    const char* name;
    const char* response;
    std::optional<std::string> expected; // empty: the call fails
};

void checkTextCases(const std::vector<TextCase>& cases, QString (*read)(const json&))
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json response = json::parse(c.response);
        if (c.expected) {
            EXPECT_EQ(read(response).toStdString(), *c.expected);
        } else {
            const auto failure = failureOf([&] { read(response); });
            ASSERT_TRUE(failure.has_value());
            EXPECT_FALSE(failure->empty());
        }
    }
}

TEST(GoogleAiWire, GeminiTranslationIsTheFirstPartOfTheFirstCandidate)
{
    const std::vector<TextCase> cases{
        {"text, trimmed", R"({"candidates":[{"content":{"parts":[{"text":"  سلام دنیا \n"}],"role":"model"}}]})",
         "سلام دنیا"},
        {"Markdown taken out",
         R"({"candidates":[{"content":{"parts":[{"text":"Google's headquarters is in **Mountain View**.\n"}]}}]})",
         "Google's headquarters is in Mountain View."},
        {"only the first part", R"({"candidates":[{"content":{"parts":[{"text":"one"},{"text":"two"}]}}]})", "one"},
        {"blocked prompt, no candidates", R"({"promptFeedback":{"blockReason":"SAFETY"}})", ""},
        {"safety stop without content", R"({"candidates":[{"finishReason":"SAFETY","index":0}]})", ""},
        {"token limit without parts", R"({"candidates":[{"content":{"role":"model"},"finishReason":"MAX_TOKENS"}]})",
         ""},
        {"empty text part", R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", ""},
        {"part without text", R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":"AA=="}}]}}]})", ""},
        {"empty candidates", R"({"candidates":[]})", std::nullopt},
        {"empty parts", R"({"candidates":[{"content":{"parts":[]}}]})", std::nullopt},
    };
    checkTextCases(cases, geminiTranslationText);
}

TEST(GoogleAiWire, ChatCompletionsTranslationIsTheFirstChoicesContent)
{
    const std::vector<TextCase> cases{
        {"content, trimmed", R"({"choices":[{"message":{"role":"assistant","content":" Hola \n"}}]})", "Hola"},
        {"Markdown taken out", R"({"choices":[{"message":{"content":"- *Hola* a **todos**"}}]})", "Hola a todos"},
        {"content null", R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[]}}]})", ""},
        {"refusal without content", R"({"choices":[{"message":{"role":"assistant","refusal":"No."}}]})", ""},
        {"first choice null", R"({"choices":[null]})", ""},
        {"no choices", R"({"id":"x"})", ""},
        {"empty choices", R"({"choices":[]})", std::nullopt},
        {"choices not a list", R"({"choices":{"message":{"content":"Hola"}}})", std::nullopt},
        {"message not an object", R"({"choices":[{"message":"Hola"}]})", std::nullopt},
    };
    checkTextCases(cases, chatCompletionsTranslationText);
}

TEST(GoogleAiWire, SynthesizedAudioIsFoundInTheServicesOrder)
{
    // AAEC, AwQF and BgcI are the bytes 00 01 02, 03 04 05 and 06 07 08.
    struct Case {
        const char* name;
        const char* response;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {"output_audio wins over steps",
         R"({"output_audio":{"data":"AAEC"},
             "steps":[{"type":"model_output","content":[{"type":"audio","data":"AwQF"}]}]})",
         QByteArray::fromHex("000102")},
        {"the later model_output step wins",
         R"({"steps":[{"type":"model_output","content":[{"type":"audio","data":"AAEC"}]},
                      {"type":"model_output","content":[{"type":"audio","data":"AwQF"}]}]})",
         QByteArray::fromHex("030405")},
        {"within a step the last non-empty audio wins",
         R"({"steps":[{"type":"model_output","content":[{"type":"audio","data":"AAEC"},
                      {"type":"audio","data":"AwQF"},{"type":"audio","data":""},{"type":"audio"}]}]})",
         QByteArray::fromHex("030405")},
        {"other steps and elements are passed over",
         R"({"steps":[{"type":"model_output","content":[{"type":"audio","data":"AAEC"}]},
                      {"type":"thought","content":[{"type":"audio","data":"AwQF"}]},
                      "noise",
                      {"type":"model_output","content":[{"type":"text","text":"hi"},7,null]},
                      {"type":"model_output"}]})",
         QByteArray::fromHex("000102")},
        {"empty output_audio falls back to the steps",
         R"({"output_audio":{"data":""},"steps":[{"type":"model_output","content":[{"type":"audio","data":"BgcI"}]}]})",
         QByteArray::fromHex("060708")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(synthesizedAudio(json::parse(c.response)), c.expected);
    }
}

TEST(GoogleAiWire, SynthesisWithoutUsableAudioFails)
{
    for (const char* response : {R"({})", R"({"steps":[]})", R"({"output_audio":{},"steps":[{"type":"model_output",
                                  "content":[{"type":"audio","data":""}]}]})"}) {
        SCOPED_TRACE(response);
        EXPECT_EQ(failureOf([&] { synthesizedAudio(json::parse(response)); }), "Google TTS پاسخ صوتی نداد.");
    }
    const auto badBase64 = failureOf([] { synthesizedAudio(json::parse(R"({"output_audio":{"data":"AA!C"}})")); });
    ASSERT_TRUE(badBase64.has_value());
    EXPECT_EQ(badBase64->rfind("Invalid base64", 0), 0u) << *badBase64;
}

TEST(GoogleAiWire, ChatCompletionsEndpointIsNormalised)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"https://api.example.com/v1", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1///", "https://api.example.com/v1/chat/completions"},
        {"  https://api.example.com/v1/chat/completions \n", "https://api.example.com/v1/chat/completions"},
        {"\thttp://localhost:11434/v1/ ", "http://localhost:11434/v1/chat/completions"},
    };
    for (const auto& [endpoint, expected] : cases) {
        SCOPED_TRACE(endpoint.toStdString());
        EXPECT_EQ(chatCompletionsUrl(endpoint).toString().toStdString(), expected.toStdString());
    }
}

TEST(GoogleAiWire, MalformedChatCompletionsEndpointFailsWithTheParsersText)
{
    for (const QString& endpoint :
         {QStringLiteral("https://exa mple.com/v1"), QStringLiteral("https://host:99999/v1/")}) {
        SCOPED_TRACE(endpoint.toStdString());
        const auto failure = failureOf([&] { chatCompletionsUrl(endpoint); });
        ASSERT_TRUE(failure.has_value());
        QString normalised = endpoint;
        while (normalised.endsWith(QLatin1Char('/')))
            normalised.chop(1);
        EXPECT_EQ(*failure, QUrl(normalised + "/chat/completions", QUrl::StrictMode).errorString().toStdString());
    }
}

} // namespace
} // namespace quorlin
