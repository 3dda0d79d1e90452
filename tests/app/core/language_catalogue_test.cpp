#include <gmock/gmock.h>

#include "app/core/language_catalogue.h"

namespace quorlin {
namespace {

struct Lookup {
    QString code;
    QString label;
    QString name;
    QString studioCode;
};

class LanguageCatalogueTest : public testing::TestWithParam<Lookup> {};

TEST_P(LanguageCatalogueTest, LooksUpCodesExactly)
{
    const auto& c = GetParam();
    EXPECT_EQ(languageLabel(c.code), c.label);
    EXPECT_EQ(languageName(c.code), c.name);
    EXPECT_EQ(studioTargetLanguageCode(c.code), c.studioCode);
}

INSTANTIATE_TEST_SUITE_P(Codes, LanguageCatalogueTest,
                         testing::Values(Lookup{"fa-XA", QString::fromUtf8("فارسی"), "Persian", "fa"},
                                         Lookup{"en-US", "English", "English", "en"},
                                         Lookup{"cmn-CN", QString::fromUtf8("中文"), "Chinese Mandarin", "zh-Hans"},
                                         Lookup{"pt-BR", QString::fromUtf8("Português"), "Portuguese", "pt-BR"},
                                         Lookup{"hi-IN", QString::fromUtf8("हिन्दी"), "Hindi", "hi"},
                                         Lookup{"sv-SE", "sv-SE", "sv-SE", "sv"},
                                         Lookup{"en-us", "en-us", "en-us", "en"}, Lookup{"de", "de", "de", "de"},
                                         Lookup{"", "", "", ""}));

TEST(LanguageChoicesTest, ThirteenInFixedOrderWithTheSettingsLabels)
{
    const auto choices = languageChoices();
    ASSERT_EQ(choices.size(), 13);
    EXPECT_EQ(choices.front().first, "fa-XA");
    EXPECT_EQ(choices.back().first, "hi-IN");
    EXPECT_EQ(choices[1].second, "English (US)");
    EXPECT_EQ(choices[9].second, QString::fromUtf8("中文普通话"));
}

} // namespace
} // namespace quorlin
