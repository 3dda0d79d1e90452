// The transcript page with real state objects over a fake host, on the offscreen platform.
#include <algorithm>
#include <optional>

#include <QAbstractItemModelTester>
#include <gmock/gmock.h>

#include "tests/app/ui/view_harness.h"

namespace quorlin::test {
namespace {

using ui::ShellState;

TranscriptLine line(const QString& translated, const QDateTime& at, const QString& gender = QStringLiteral("FEMALE"))
{
    return {QStringLiteral("source of ") + translated, translated, QStringLiteral("گوینده 1"), gender, at};
}

// A started shell whose transcript model Qt's model tester watches from before its
// first line: a change the model does not announce properly ends the test program.
class TranscriptPage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.waitForShell());
        tester.emplace(harness.session().lines(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    ViewHarness harness;
    std::optional<QAbstractItemModelTester> tester;
};

TEST_F(TranscriptPage, EmptyStateThenCardsWithVoiceAndTwentyFourHourTime)
{
    harness.shell().go(ShellState::Transcript);
    harness.settle();
    EXPECT_TRUE(harness.find(QStringLiteral("transcriptEmpty"))->isVisible());
    EXPECT_EQ(text(harness.find(QStringLiteral("transcriptEmptyText"))), QStringLiteral("No speech captured yet"));
    EXPECT_FALSE(harness.find(QStringLiteral("transcriptList"))->isVisible());

    const QDate day(2026, 3, 14);
    struct Case {
        QTime time;
        const char* gender;
        const char* shownTime;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {QTime(9, 5, 59), "MALE", "09:05", "Male voice", "صدای مردانه"},
        {QTime(23, 59), "FEMALE", "23:59", "Female voice", "صدای زنانه"},
        {QTime(0, 0, 1), "AUTO", "00:00", "Female voice", "صدای زنانه"},
    };
    // Added oldest first; the list shows the newest on top.
    for (const Case& c : cases)
        harness.session().addLine(
            line(QString::fromLatin1(c.shownTime), QDateTime(day, c.time), QString::fromLatin1(c.gender)));
    harness.settle();
    EXPECT_FALSE(harness.find(QStringLiteral("transcriptEmpty"))->isVisible());

    for (const char* language : {"en", "fa"}) {
        harness.setLanguage(language);
        QList<QQuickItem*> cards = harness.findAll(QStringLiteral("transcriptCard"));
        ASSERT_EQ(cards.size(), 3);
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        for (int row = 0; row < 3; ++row) {
            const Case& c = cases[2 - row];
            SCOPED_TRACE(c.shownTime);
            QQuickItem* card = cards[row];
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardTime"))), QString::fromLatin1(c.shownTime));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardTranslated"))),
                      QString::fromLatin1(c.shownTime));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardSource"))),
                      QStringLiteral("source of ") + QString::fromLatin1(c.shownTime));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardSpeaker"))), QStringLiteral("گوینده 1"));
            EXPECT_EQ(text(ViewHarness::findIn(card, QStringLiteral("cardGender"))),
                      QString::fromUtf8(std::string_view(language) == "fa" ? c.persian : c.english));
        }
    }
}

TEST_F(TranscriptPage, HoldsTheNewestSixtyLines)
{
    harness.shell().go(ShellState::Transcript);
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < 61; ++i)
        harness.session().addLine(line(QString::number(i), start.addSecs(60 * i)));
    harness.settle();

    const auto& lines = harness.session().lines()->lines();
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front().translatedText, QStringLiteral("60"));
    EXPECT_EQ(lines.back().translatedText, QStringLiteral("1"));
    EXPECT_EQ(harness.find(QStringLiteral("transcriptList"))->property("count").toInt(), 60);
}

} // namespace
} // namespace quorlin::test
