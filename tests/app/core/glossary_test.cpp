#include <gtest/gtest.h>

#include "app/core/glossary.h"

namespace quorlin {
namespace {

TEST(GlossaryTest, ReadsTermLinesAndSkipsTheRest)
{
    const QString text = QStringLiteral("Quorlin = کورلین\r\n"
                                        "  C++ = سی\u200Cپلاس\u200Cپلاس  \n"
                                        "a = b = c\n"
                                        "no sign\n"
                                        " = orphan\n"
                                        "empty =\n"
                                        "\n"
                                        "Quorlin=کورلین\n"
                                        "Quorlin = Qorlin");
    const QList<GlossaryEntry> expected{{QStringLiteral("Quorlin"), QStringLiteral("کورلین")},
                                        {QStringLiteral("C++"), QStringLiteral("سی\u200Cپلاس\u200Cپلاس")},
                                        {QStringLiteral("a"), QStringLiteral("b = c")},
                                        {QStringLiteral("Quorlin"), QStringLiteral("Qorlin")}};
    EXPECT_EQ(parseGlossary(text), expected);
    EXPECT_EQ(glossaryTerms(expected),
              QStringList({QStringLiteral("Quorlin"), QStringLiteral("C++"), QStringLiteral("a")}));
    EXPECT_TRUE(parseGlossary(QString()).isEmpty());
}

} // namespace
} // namespace quorlin
