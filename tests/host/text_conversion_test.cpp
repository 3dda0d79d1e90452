/*
 * Passes byte strings through toSystemText and compares the results with the expected UTF-8. Valid
 * text comes back unchanged, and text ends at an embedded null. Each byte of the broken sequences
 * listed here becomes its own U+FFFD, so the two bytes of a cut-off character give two
 * replacements, not one.
 */
#include <gmock/gmock.h>

#include "host/text_conversion.h"

namespace quorlin::host {
namespace {

struct Conversion {
    std::string input;
    std::string expected;
};

class TextConversionTest : public testing::TestWithParam<Conversion> {};

TEST_P(TextConversionTest, InvalidSequencesBecomeTheReplacementCharacter)
{
    EXPECT_EQ(toSystemText(GetParam().input), GetParam().expected);
}

// The embedded null case passes its length of 5, since a plain literal would already end at "ab"
// before the conversion saw it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextConversionTest,
    testing::Values(Conversion{"", ""}, Conversion{"google_cloud_api_key", "google_cloud_api_key"},
                    Conversion{"\xD9\x81\xD8\xA7\xE2\x80\x8C\xF0\x9F\x8E\xA7",
                               "\xD9\x81\xD8\xA7\xE2\x80\x8C\xF0\x9F\x8E\xA7"}, // Persian, ZWNJ, emoji
                    Conversion{std::string("ab\0cd", 5), "ab"}, Conversion{"a\xFF", "a\xEF\xBF\xBD"},
                    Conversion{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong '/'
                    Conversion{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
                    Conversion{"\xF4\x90\x80\x80",
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
                    Conversion{"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"}));           // cut short

} // namespace
} // namespace quorlin::host
