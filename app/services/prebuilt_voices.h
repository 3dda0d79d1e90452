#pragma once

// The speech service's prebuilt voices that dub speakers, and which one stands for which
// speaker.

#include <span>

#include <QString>

namespace quorlin {

struct PrebuiltVoice {
    const char* name;      // as the synthesis request names it
    const char* character; // the word the service's voice list gives it
    const char* gender;    // "MALE" or "FEMALE": which speakers it dubs
    double fromHz;         // the lowest speaker pitch it stands for, inside its gender
};

// Three voices per gender, for low, middle and high speakers: the bands split the usual
// speaking pitch of men (about 85-155 Hz) and of women (about 165-255 Hz) into thirds.
std::span<const PrebuiltVoice> speakerVoices();

// The voice used when voices are not chosen per speaker: "Puck" for "MALE" in any letter
// case, "Kore" for anything else.
QString standardVoice(const QString& gender);

// The voice for a speaker of that gender ("MALE" in any letter case, else female) whose
// estimated pitch is `pitchHz`: the one of its gender with the highest fromHz at or below it.
QString voiceForSpeaker(const QString& gender, double pitchHz);

} // namespace quorlin
