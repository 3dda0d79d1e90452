#include <gmock/gmock.h>

#include "host/platform/windows/windows_text.h"

namespace quorlin::host::windows {
namespace {

struct Conversion {
    std::string utf8;
    std::wstring utf16;
};

class WindowsTextTest : public testing::TestWithParam<Conversion> {};

TEST_P(WindowsTextTest, Utf8BecomesUtf16)
{
    EXPECT_EQ(toUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowsTextTest,
    testing::Values(Conversion{"", L""}, Conversion{"Quorlin/google_cloud_api_key", L"Quorlin/google_cloud_api_key"},
                    // Persian with a zero-width non-joiner, and an emoji as a surrogate pair
                    Conversion{"\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85 \xF0\x9F\x8E\xA7",
                               L"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \U0001F3A7"},
                    Conversion{std::string("ab\0cd", 5), L"ab"}, // ends at the first null
                    Conversion{std::string("\0ab", 3), L""},     // nothing before it
                    Conversion{"a\xFF"
                               "b",
                               L"a\uFFFD"
                               "b"},                       // an invalid byte
                    Conversion{"caf\xC3", L"caf\uFFFD"})); // cut inside a sequence

TEST(WindowsText, Utf16BecomesUtf8AndBack)
{
    for (const std::wstring& text :
         {std::wstring(L"C:\\Users\\\u0645\u06CC\u200C\u0646\u0627\\AppData\\Roaming\\Quorlin"),
          std::wstring(L"\U0001F3A7"), std::wstring()})
        EXPECT_EQ(toUtf16(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(L"\u0645\u200C"), "\xD9\x85\xE2\x80\x8C");
    EXPECT_EQ(toUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD"); // an unpaired surrogate
}

} // namespace
} // namespace quorlin::host::windows
