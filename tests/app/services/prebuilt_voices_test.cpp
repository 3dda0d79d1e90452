#include <gmock/gmock.h>

#include "app/services/prebuilt_voices.h"

namespace quorlin {
namespace {

TEST(PrebuiltVoicesTest, EachPitchBandOfAGenderHasItsOwnVoice)
{
    struct Case {
        const char* gender;
        double hertz;
        const char* voice;
    };
    const Case cases[] = {
        {"MALE", 60, "Algenib"},
        {"MALE", 104.9, "Algenib"},
        {"MALE", 105, "Puck"},
        {"male", 129, "Puck"},
        {"MALE", 130, "Fenrir"},
        {"MALE", 400, "Fenrir"},
        {"FEMALE", 170, "Gacrux"},
        {"FEMALE", 195, "Kore"},
        {"FEMALE", 229, "Kore"},
        {"FEMALE", 230, "Leda"},
        // Anything but "MALE" is dubbed as a woman, as the standard pair does; so is a man
        // with a woman's pitch when automatic gender is off.
        {"AUTO", 240, "Leda"},
        {"FEMALE", 90, "Gacrux"},
        {"MALE", 250, "Fenrir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voiceForSpeaker(QString::fromLatin1(c.gender), c.hertz), QString::fromLatin1(c.voice))
            << c.gender << " " << c.hertz;

    EXPECT_EQ(standardVoice(QStringLiteral("male")), "Puck");
    EXPECT_EQ(standardVoice(QStringLiteral("FEMALE")), "Kore");
    EXPECT_EQ(standardVoice(QString()), "Kore");
}

} // namespace
} // namespace quorlin
