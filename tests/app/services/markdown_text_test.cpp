// Markdown that language models put into translations is taken out, and nothing else.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/markdown_text.h"

namespace quorlin {
namespace {

TEST(MarkdownText, MarkupGoesAndEveryOtherCharacterStays)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases{
        // A real Gemini answer.
        {"Google's headquarters ... is located in **Mountain View, California**.",
         "Google's headquarters ... is located in Mountain View, California."},
        {"دفتر مرکزی گوگل در **مانتین ویو، کالیفرنیا** قرار دارد.",
         "دفتر مرکزی گوگل در مانتین ویو، کالیفرنیا قرار دارد."},
        {"__bold__, *italic*, _italic_, ***both*** and `code`", "bold, italic, italic, both and code"},
        {"**bold with *italic* inside**", "bold with italic inside"},
        {"(*aside*)", "(aside)"},
        {"# Title\n## Sub title\n- one\n  * two\n+ three", "Title\nSub title\none\n  two\nthree"},
        {"**open on one line\nclosed on the next**", "**open on one line\nclosed on the next**"},
        // Texts that must not change.
        {"2*3 = 6 and 2 * 3 = 6", "2*3 = 6 and 2 * 3 = 6"},
        {"a lone * star", "a lone * star"},
        {"call snake_case_name or __init__x", "call snake_case_name or __init__x"},
        {"#hashtag and C# and -5 degrees", "#hashtag and C# and -5 degrees"},
        {"5 * x* and *not closed", "5 * x* and *not closed"},
        {"**** and ``", "**** and ``"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutMarkdown(QString::fromUtf8(c.text)).toStdString(), c.expected);
    }
}

} // namespace
} // namespace quorlin
