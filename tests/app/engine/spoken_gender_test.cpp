// The pitch estimates on real synthetic speech: espeak-ng's male and female English
// voices, at several pitches, resampled to the capture format (16 kHz mono, 16-bit) with sox.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include "app/engine/audio_analysis.h"
#include "app/services/prebuilt_voices.h"
#include "tests/support/audio_stand_in.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

QByteArray speak(const QString& folder, const char* voice, int pitch = 50,
                 const char* sentence = "Good evening, and welcome to the news.")
{
    const QString name = folder + "/" + voice + "-" + QString::number(pitch);
    const QString wav = name + ".wav";
    const QString raw = name + ".raw";
    const std::string command = "espeak-ng -v " + std::string(voice) + " -p " + std::to_string(pitch) + " -w '"
                                + wav.toStdString() + "' '" + sentence + "' && sox '" + wav.toStdString()
                                + "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw.toStdString() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SpokenGenderTest, MaleAndFemaleVoicesAreTold)
{
    QTemporaryDir folder;
    const QByteArray male = speak(folder.path(), "en+m3");
    const QByteArray female = speak(folder.path(), "en+f3");
    ASSERT_GT(male.size(), test::capturedBytes(1s)) << "espeak-ng and sox are needed (scripts/install-deps.sh)";
    ASSERT_GT(female.size(), test::capturedBytes(1s));
    // A speaker's audio starts with a quiet margin before the first word: as synthesised
    // (a few ms of silence) and with half a second of quiet before it.
    const QByteArray quiet(test::capturedBytes(500ms), '\0');
    EXPECT_EQ(estimateGender(male), "MALE");
    EXPECT_EQ(estimateGender(female), "FEMALE");
    EXPECT_EQ(estimateGender(quiet + male), "MALE");
    EXPECT_EQ(estimateGender(quiet + female), "FEMALE");
}

// Low and high men, and women up to a child's pitch (en+f3 at 70 to 85 speaks at about
// 260 to 310 Hz, where the best of the searched lags is two periods long).
TEST(SpokenGenderTest, LowAndHighVoicesKeepTheirGender)
{
    QTemporaryDir folder;
    struct Case {
        const char* voice;
        int pitch;
        const char* gender;
    };
    const Case cases[] = {{"en+m3", 20, "MALE"},   {"en+m3", 80, "MALE"},   {"en+f3", 70, "FEMALE"},
                          {"en+f3", 75, "FEMALE"}, {"en+f3", 80, "FEMALE"}, {"en+f3", 85, "FEMALE"},
                          {"en+f3", 99, "FEMALE"}};
    const QByteArray quiet(test::capturedBytes(500ms), '\0');
    for (const char* sentence :
         {"Good evening, and welcome to the news.", "I think we should meet again after lunch on Friday."}) {
        for (const Case& c : cases) {
            const QByteArray speech = speak(folder.path(), c.voice, c.pitch, sentence);
            ASSERT_GT(speech.size(), test::capturedBytes(1s))
                << "espeak-ng and sox are needed (scripts/install-deps.sh)";
            EXPECT_EQ(estimateGender(quiet + speech), c.gender) << c.voice << " " << c.pitch << ": " << sentence;
        }
    }
}

// The same voice keeps its voice over different sentences; a low and a high speaker of
// one gender get different ones.
TEST(SpokenGenderTest, PitchBandsHoldForOneSpeakerAndDifferBetweenTwo)
{
    QTemporaryDir folder;
    const char* sentences[] = {"Good evening, and welcome to the news.",
                               "The weather tomorrow will be cold and windy in the north.",
                               "I think we should meet again after lunch on Friday."};
    const QByteArray quiet(test::capturedBytes(500ms), '\0');
    struct Speaker {
        const char* voice;
        int pitch;
        const char* gender;
    };
    for (const auto& [low, high] : {std::pair{Speaker{"en+m3", 20, "MALE"}, Speaker{"en+m3", 80, "MALE"}},
                                    std::pair{Speaker{"en+f3", 50, "FEMALE"}, Speaker{"en+f3", 80, "FEMALE"}}}) {
        QStringList chosen[2];
        for (int which = 0; which < 2; ++which) {
            const Speaker& speaker = which == 0 ? low : high;
            for (const char* sentence : sentences) {
                const QByteArray speech = quiet + speak(folder.path(), speaker.voice, speaker.pitch, sentence);
                ASSERT_GT(speech.size(), test::capturedBytes(1500ms))
                    << "espeak-ng and sox are needed (scripts/install-deps.sh)";
                const auto pitch = estimatePitchHz(speech);
                ASSERT_TRUE(pitch.has_value()) << speaker.voice << " " << speaker.pitch << ": " << sentence;
                EXPECT_EQ(*pitch < lowestFemalePitchHz ? "MALE" : "FEMALE", std::string(speaker.gender))
                    << speaker.voice << " " << speaker.pitch << " at " << *pitch << " Hz";
                chosen[which].append(voiceForSpeaker(QString::fromLatin1(speaker.gender), *pitch));
            }
        }
        SCOPED_TRACE(low.voice);
        EXPECT_EQ(chosen[0].count(chosen[0][0]), 3) << chosen[0].join(' ').toStdString();
        EXPECT_EQ(chosen[1].count(chosen[1][0]), 3) << chosen[1].join(' ').toStdString();
        EXPECT_NE(chosen[0][0], chosen[1][0]);
    }
}

} // namespace
} // namespace quorlin
