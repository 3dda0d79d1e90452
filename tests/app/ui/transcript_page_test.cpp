// The transcript page with real state objects over a fake host, on the offscreen platform.
#include <algorithm>
#include <optional>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gmock/gmock.h>

#include "app/ui/transcript_export.h"
#include "tests/app/ui/view_harness.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using ui::ShellState;

TranscriptLine line(const QString& translated, const QDateTime& at, const QString& gender = QStringLiteral("FEMALE"),
                    const QString& voice = {})
{
    TranscriptLine made{QStringLiteral("source of ") + translated, translated, QStringLiteral("گوینده 1"), gender, at};
    made.voice = voice;
    return made;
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

    // Types a file name into the dialog's own field, in the folder given, as a user would.
    void chooseFile(QObject* dialog, const QString& folder, const QString& name)
    {
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder));
        harness.settle();
        QQuickItem* field = harness.find(QStringLiteral("fileNameTextField"));
        ASSERT_NE(field, nullptr);
        field->setProperty("text", QString());
        field->forceActiveFocus();
        for (const QChar c : name)
            QTest::keyClick(harness.window, c.toLatin1());
        // Enter ends the editing, which makes the name the dialog's choice.
        QTest::keyClick(harness.window, Qt::Key_Return);
        harness.settle();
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
        const char* voice; // chosen for the speaker's pitch, or empty
        const char* shownTime;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {QTime(9, 5, 59), "MALE", "", "09:05", "Male voice", "صدای مردانه"},
        {QTime(23, 59), "FEMALE", "", "23:59", "Female voice", "صدای زنانه"},
        {QTime(0, 0, 1), "AUTO", "", "00:00", "Female voice", "صدای زنانه"},
        {QTime(12, 30), "MALE", "Fenrir", "12:30", "Male voice · Fenrir", "صدای مردانه · Fenrir"},
    };
    // Added oldest first; the list shows the newest on top.
    for (const Case& c : cases)
        harness.session().addLine(line(QString::fromLatin1(c.shownTime), QDateTime(day, c.time),
                                       QString::fromLatin1(c.gender), QString::fromLatin1(c.voice)));
    harness.settle();
    EXPECT_FALSE(harness.find(QStringLiteral("transcriptEmpty"))->isVisible());

    for (const char* language : {"en", "fa"}) {
        harness.setLanguage(language);
        QList<QQuickItem*> cards = harness.findAll(QStringLiteral("transcriptCard"));
        ASSERT_EQ(cards.size(), 4);
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        for (int row = 0; row < 4; ++row) {
            const Case& c = cases[3 - row];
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

// Save and copy take the session's lines through the page's own controls: the dialog's
// file and format, the clipboard, and a failure the user can read, in both languages.
TEST_F(TranscriptPage, SavesAndCopiesTheSessionsLines)
{
    harness.shell().go(ShellState::Transcript);
    harness.settle();
    QQuickItem* save = harness.find(QStringLiteral("saveTranscriptButton"));
    QQuickItem* copy = harness.find(QStringLiteral("copyTranscriptButton"));
    ASSERT_TRUE(save && copy);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(copy->isEnabled());

    TranscriptLine first = line(QStringLiteral("سلام"), QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
    first.spokenFrom = 3723456ms;
    first.spokenUntil = 3725000ms;
    harness.session().addLine(first);
    harness.session().addLine(line(QStringLiteral("second"), QDateTime(QDate(2026, 3, 14), QTime(9, 6))));
    harness.settle();
    EXPECT_TRUE(save->isEnabled());
    const auto exported = [&](ui::TranscriptFormat format) {
        return ui::exportTranscript(harness.session().transcriptExport()->sessionLines().lines(), format);
    };

    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(exported(ui::TranscriptFormat::PlainText)));
    EXPECT_EQ(text(harness.find(QStringLiteral("exportNotice"))), QStringLiteral("Copied to the clipboard"));

    // The dialog's format names the extension of a file name that has none.
    QObject* dialog =
        harness.find(QStringLiteral("transcriptPage"))->findChild<QObject*>(QStringLiteral("saveTranscriptDialog"));
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(save, "clicked");
    EXPECT_TRUE(dialog->property("visible").toBool());
    chooseFile(dialog, harness.folder(), QStringLiteral("session"));
    dialog->property("selectedNameFilter").value<QObject*>()->setProperty("index", 1);
    QMetaObject::invokeMethod(dialog, "accept");
    harness.settle();
    QFile saved(harness.folder() + QStringLiteral("/session.srt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), exported(ui::TranscriptFormat::SubRip));
    EXPECT_TRUE(saved.fileName().endsWith(QStringLiteral(".srt")));
    EXPECT_EQ(text(harness.find(QStringLiteral("exportNotice"))), QStringLiteral("Saved to session.srt"));
    EXPECT_FALSE(harness.session().transcriptExport()->exportFailed());

    // A folder that is not there: the notice says so, in the interface language.
    harness.setLanguage("fa");
    QMetaObject::invokeMethod(save, "clicked");
    chooseFile(dialog, harness.folder() + QStringLiteral("/missing"), QStringLiteral("t.vtt"));
    QMetaObject::invokeMethod(dialog, "accept");
    harness.settle();
    EXPECT_TRUE(harness.session().transcriptExport()->exportFailed());
    EXPECT_TRUE(text(harness.find(QStringLiteral("exportNotice"))).startsWith(QStringLiteral("متن ذخیره نشد: ")));
    EXPECT_FALSE(QFile::exists(harness.folder() + QStringLiteral("/missing/t.vtt")));
    EXPECT_EQ(text(save), QStringLiteral("ذخیرهٔ متن…"));
}

// Each card shows its dub's delay once it is known; the live page the median of the last ten.
TEST_F(TranscriptPage, CardsAndTheLivePageShowTheDelay)
{
    harness.shell().go(ShellState::Transcript);
    TranscriptLine dubbed = line(QStringLiteral("dubbed"), QDateTime::currentDateTime());
    dubbed.id = 41;
    harness.session().addLine(dubbed);
    harness.settle();
    QQuickItem* delay = harness.find(QStringLiteral("cardDelay"));
    ASSERT_NE(delay, nullptr);
    EXPECT_FALSE(delay->isVisible());

    for (int ms : {2300, 900, 4100})
        harness.session().addDelay(ms == 2300 ? 41 : 7, std::chrono::milliseconds(ms));
    harness.settle();
    EXPECT_TRUE(delay->isVisible());
    EXPECT_EQ(text(delay), QStringLiteral("Delay 2.3 s"));
    // Screen readers hear it after the original; the card's name keeps its form.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("transcriptCard")));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->text(QAccessible::Name).contains(QStringLiteral("Delay")));
    EXPECT_EQ(card->text(QAccessible::Description), QStringLiteral("source of dubbed\nDelay 2.3 s"));
    harness.shell().go(ShellState::Live);
    harness.settle();
    QQuickItem* stat = harness.find(QStringLiteral("statDelay"));
    EXPECT_EQ(text(ViewHarness::findIn(stat, QStringLiteral("statValue"))), QStringLiteral("2.3 s"));
    EXPECT_EQ(text(ViewHarness::findIn(stat, QStringLiteral("statLabel"))), QStringLiteral("Delay"));
    harness.setLanguage("fa");
    EXPECT_EQ(text(ViewHarness::findIn(stat, QStringLiteral("statValue"))), QStringLiteral("2.3 ثانیه"));
    EXPECT_EQ(text(ViewHarness::findIn(stat, QStringLiteral("statLabel"))), QStringLiteral("تأخیر"));

    // While the dubs play faster to catch up, the card says so, whole, in both languages.
    harness.session().setCatchingUp(true);
    harness.settle();
    QQuickItem* label = ViewHarness::findIn(stat, QStringLiteral("statLabel"));
    EXPECT_EQ(text(label), QStringLiteral("تأخیر، در حال جبران"));
    EXPECT_FALSE(label->property("truncated").toBool());
    harness.setLanguage("en");
    EXPECT_EQ(text(label), QStringLiteral("Delay, catching up"));
    EXPECT_FALSE(label->property("truncated").toBool());
    EXPECT_EQ(text(ViewHarness::findIn(stat, QStringLiteral("statValue"))), QStringLiteral("2.3 s"));
    harness.session().setCatchingUp(false);
    harness.settle();
    EXPECT_EQ(text(label), QStringLiteral("Delay"));
}

} // namespace
} // namespace quorlin::test
