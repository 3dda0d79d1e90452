#pragma once

// The Google models the program asks for, each named once here.

namespace quorlin::models {

// Recognition on the cloud path (Speech-to-Text).
inline constexpr char recognition[] = "latest_short";
// Translation on the cloud path (generateContent).
inline constexpr char translation[] = "gemini-2.5-flash";
// The dubbed voice on the cloud path (interactions).
inline constexpr char speech[] = "gemini-3.8-flash-tts";
// Recognition, translation and voice in one, over the Gemini Live API.
inline constexpr char studioTranslation[] = "gemini-3.5-live-translate-preview";

} // namespace quorlin::models
