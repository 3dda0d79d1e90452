// The pitch estimate on real synthetic speech: espeak-ng's male and female English
// voices, resampled to the capture format (16 kHz mono, 16-bit) with sox.

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include "app/engine/audio_analysis.h"

namespace quorlin {
namespace {

QByteArray speak(const QString& folder, const char* voice)
{
    const QString wav = folder + "/" + voice + ".wav";
    const QString raw = folder + "/" + voice + ".raw";
    const std::string command = "espeak-ng -v " + std::string(voice) + " -w '" + wav.toStdString()
                                + "' 'Good evening, and welcome to the news.' && sox '" + wav.toStdString()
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
    ASSERT_GT(male.size(), 32000) << "espeak-ng and sox are needed (scripts/install-deps.sh)";
    ASSERT_GT(female.size(), 32000);
    // A speaker's audio starts with a quiet margin before the first word: as synthesised
    // (a few ms of silence) and with half a second of quiet before it.
    const QByteArray quiet(16000, '\0');
    EXPECT_EQ(estimateGender(male), "MALE");
    EXPECT_EQ(estimateGender(female), "FEMALE");
    EXPECT_EQ(estimateGender(quiet + male), "MALE");
    EXPECT_EQ(estimateGender(quiet + female), "FEMALE");
}

} // namespace
} // namespace quorlin
