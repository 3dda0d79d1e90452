#include "app/services/prebuilt_voices.h"

#include <array>
#include <cstring>

namespace quorlin {

namespace {

bool isMale(const QString& gender)
{
    return gender.toUpper() == QLatin1String("MALE");
}

// Ordered by gender, then by rising fromHz. Puck and Kore, the standard pair, take the
// middle bands, so the most common speakers sound as they did before.
constexpr std::array<PrebuiltVoice, 6> voices{{
    {"Algenib", "Gravelly", "MALE", 0.0},
    {"Puck", "Upbeat", "MALE", 105.0},
    {"Fenrir", "Excitable", "MALE", 130.0},
    {"Gacrux", "Mature", "FEMALE", 0.0},
    {"Kore", "Firm", "FEMALE", 195.0},
    {"Leda", "Youthful", "FEMALE", 230.0},
}};

} // namespace

std::span<const PrebuiltVoice> speakerVoices()
{
    return voices;
}

QString standardVoice(const QString& gender)
{
    return isMale(gender) ? QStringLiteral("Puck") : QStringLiteral("Kore");
}

QString voiceForSpeaker(const QString& gender, double pitchHz)
{
    const char* wanted = isMale(gender) ? "MALE" : "FEMALE";
    const char* chosen = nullptr;
    for (const PrebuiltVoice& voice : voices) {
        if (std::strcmp(voice.gender, wanted) == 0 && (chosen == nullptr || pitchHz >= voice.fromHz))
            chosen = voice.name;
    }
    return QString::fromLatin1(chosen);
}

} // namespace quorlin
