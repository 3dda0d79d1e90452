// The transcript's export formats, byte for byte, and the subtitles read back by a
// parser we did not write (ffprobe from FFmpeg).
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/ui/transcript_export.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using ui::TranscriptFormat;

// Three lines as a session makes them: one past the first hour, one with no translation
// (its cue shows the original) and characters that are markup in WebVTT, one whose
// translation has a blank line in it.
std::deque<TranscriptLine> sessionLines()
{
    const QDate day(2026, 3, 14);
    return {
        {QStringLiteral("Hello world"), QStringLiteral("سلام دنیا"), QStringLiteral("گوینده 1"), QStringLiteral("MALE"),
         QDateTime(day, QTime(9, 5, 7)), 3723456ms, 3725000ms},
        {QStringLiteral("Fish & chips <3"), QString(), QStringLiteral("گوینده 2"), QStringLiteral("FEMALE"),
         QDateTime(day, QTime(9, 6, 0)), 3726000ms, 3726000ms},
        {QStringLiteral("Line one\nline two"), QStringLiteral("سطر یک\n\n  سطر دو  "), QStringLiteral("گوینده 1"),
         QStringLiteral("AUTO"), QDateTime(day, QTime(19, 0, 0)), 36000000ms, 36002500ms},
    };
}

const QString rlm(QChar(0x200F));

TEST(TranscriptExport, WritesEachFormatExactly)
{
    struct Case {
        TranscriptFormat format;
        QString expected;
    };
    const Case cases[] = {
        {TranscriptFormat::PlainText, QStringLiteral("09:05:07 گوینده 1\nHello world\n") + rlm
                                          + QStringLiteral("سلام دنیا\n\n")
                                          + QStringLiteral("09:06:00 گوینده 2\nFish & chips <3\n\n")
                                          + QStringLiteral("19:00:00 گوینده 1\nLine one\nline two\n") + rlm
                                          + QStringLiteral("سطر یک\n") + rlm + QStringLiteral("سطر دو\n")},
        {TranscriptFormat::SubRip, QStringLiteral("1\n01:02:03,456 --> 01:02:05,000\n") + rlm
                                       + QStringLiteral("سلام دنیا\n\n")
                                       + QStringLiteral("2\n01:02:06,000 --> 01:02:07,000\nFish & chips <3\n\n")
                                       + QStringLiteral("3\n10:00:00,000 --> 10:00:02,500\n") + rlm
                                       + QStringLiteral("سطر یک\n") + rlm + QStringLiteral("سطر دو\n")},
        {TranscriptFormat::WebVtt, QStringLiteral("WEBVTT\n\n01:02:03.456 --> 01:02:05.000\n") + rlm
                                       + QStringLiteral("سلام دنیا\n\n")
                                       + QStringLiteral("01:02:06.000 --> 01:02:07.000\nFish &amp; chips &lt;3\n\n")
                                       + QStringLiteral("10:00:00.000 --> 10:00:02.500\n") + rlm
                                       + QStringLiteral("سطر یک\n") + rlm + QStringLiteral("سطر دو\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(QString::fromUtf8(ui::exportTranscript(sessionLines(), c.format)), c.expected);
    }
    EXPECT_EQ(ui::exportTranscript({}, TranscriptFormat::SubRip), QByteArray());
    EXPECT_EQ(ui::exportTranscript({}, TranscriptFormat::WebVtt), QByteArray("WEBVTT\n"));
}

TEST(TranscriptExport, FormatFollowsTheExtension)
{
    EXPECT_EQ(ui::formatForFileName(QStringLiteral("a/b.SRT")), TranscriptFormat::SubRip);
    EXPECT_EQ(ui::formatForFileName(QStringLiteral("b.vtt")), TranscriptFormat::WebVtt);
    EXPECT_EQ(ui::formatForFileName(QStringLiteral("b.txt")), TranscriptFormat::PlainText);
    EXPECT_EQ(ui::formatForFileName(QStringLiteral("srt")), TranscriptFormat::PlainText);
}

// What save dialogs hand over: Qt's own a bare path (on Windows with the drive behind a
// slash), a native one a file URL; only files on this computer are taken.
TEST(TranscriptExport, ChosenFileIsAPathOnThisComputer)
{
    struct Case {
        QUrl choice;
        QString path;
    };
#ifdef Q_OS_WIN
    const QString drive = QStringLiteral("C:");
#else
    const QString drive = QStringLiteral("/C:"); // a folder like any other
#endif
    const Case cases[] = {
        {QUrl(QStringLiteral("/home/ana/session")), QStringLiteral("/home/ana/session")},
        {QUrl(QStringLiteral("/C:/Users/ana/session")), drive + QStringLiteral("/Users/ana/session")},
        {QUrl(QStringLiteral("file:///C:/Users/ana/a b.srt")), drive + QStringLiteral("/Users/ana/a b.srt")},
        {QUrl::fromLocalFile(QStringLiteral("/tmp/t.vtt")), QStringLiteral("/tmp/t.vtt")},
        {QUrl(QStringLiteral("https://example.com/t.txt")), QString()},
        {QUrl(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::chosenFilePath(c.choice), c.path) << c.choice.toString().toStdString();
}

// ffprobe lists one packet per cue with its start and length; an error in the file is
// an error on its standard error.
TEST(TranscriptExport, SubtitlesReadBackByFfprobe)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe is not installed (Debian package ffmpeg)";
    QTemporaryDir folder;
    for (const auto& [format, name] :
         {std::pair{TranscriptFormat::SubRip, "t.srt"}, {TranscriptFormat::WebVtt, "t.vtt"}}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ui::exportTranscript(sessionLines(), format));
        file.close();
        QProcess probe;
        probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                              QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
                              QStringLiteral("csv=p=0"), path});
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardError()), QString());
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
                  QStringLiteral("3723.456000,1.544000\n3726.000000,1.000000\n36000.000000,2.500000\n"));
    }
}

} // namespace
} // namespace quorlin::test
