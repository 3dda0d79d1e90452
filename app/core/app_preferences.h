#pragma once

#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin {

// The user's choices with a fixed set of values. Their meta-object lets the settings page
// compare and choose them by name.
namespace choices {
Q_NAMESPACE
// Both enums know Unrecognised, so QML reaches their values only through the enum's name.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// Who translates: Google (by `GoogleMode`) or a chat-completions endpoint of the user's
// choice. Unrecognised is a stored word this version does not know; it is not Custom, so
// Google's services translate, but it does not choose the studio path either.
enum class Provider { Google, Custom, Unrecognised };
Q_ENUM_NS(Provider)
// How Google dubs: through its Cloud speech services (the cloud path) or the Gemini Live
// API with an AI Studio key (the studio path). Unrecognised acts as Cloud.
enum class GoogleMode { Cloud, AiStudio, Unrecognised };
Q_ENUM_NS(GoogleMode)
} // namespace choices

using choices::GoogleMode;
using choices::Provider;

// Every user choice that outlives a run; also the keys of settings.json. Fields are
// public and are not validated: a value outside the usual ones is kept as it is.
struct AppPreferences {
    QString interfaceLanguage = QStringLiteral("fa");
    QString sourceLanguage = QStringLiteral("en-US");
    QString targetLanguage = QStringLiteral("fa-XA");
    Provider provider = Provider::Google;
    GoogleMode googleMode = GoogleMode::Cloud;
    QString customEndpoint = QStringLiteral("https://api.openai.com/v1/chat/completions");
    QString customModel = QStringLiteral("gpt-4o-mini");
    bool subtitlesEnabled = true;
    bool dubbingEnabled = true;
    bool automaticGender = true;
    bool launchAtStartup = false;
    bool closeToTray = true;
    double originalVolume = 0.24;
    double dubbedVolume = 0.92;
    // The caption overlay over other windows: shown or not; its place on the desktop
    // (none until it has one: it then starts at the bottom middle of the screen), its size
    // and text size in logical pixels, and whether it lets the mouse through.
    bool captionOverlayShown = false;
    std::optional<int> captionOverlayX;
    std::optional<int> captionOverlayY;
    int captionOverlayWidth = 900;
    int captionOverlayHeight = 170;
    int captionOverlayFontSize = 30;
    bool captionOverlayClickThrough = false;
    // Better translations: the user's glossary (lines "term = translation"), and whether a
    // translation request carries the session's last lines as context.
    QString glossary;
    bool translationContext = false;
    // Each speaker run dubbed by a prebuilt voice chosen by its pitch, instead of one
    // voice per gender.
    bool voicePerSpeaker = false;
    // A dub that has fallen behind the speech plays faster, at the same pitch, until it has
    // caught up.
    bool catchUp = true;
    // Cost: the daily limit of the estimate in US dollars (0: none), and the user's own
    // prices by the price table's keys.
    double dailyLimit = 0;
    std::map<std::string, double> priceOverrides;
    // The one program to listen to, by the identity the host gives it (the same across
    // its runs and Quorlin's), and its name as last shown; "" for everything the
    // computer plays.
    QString listenTo;
    QString listenToName;
    // The words stored for a provider or mode this version does not know, written back
    // unchanged; empty for a known choice.
    QString unrecognisedProvider;
    QString unrecognisedGoogleMode;

    // The two choices as settings.json stores them ("google", "custom"; "cloud",
    // "aiStudio"), and set from such a word (one not known is kept as Unrecognised).
    QString providerWord() const;
    QString googleModeWord() const;
    void setProviderWord(const QString& word);
    void setGoogleModeWord(const QString& word);
    // A known choice replaces the one stored, and with it the word of an unknown one;
    // Unrecognised is no choice and changes nothing.
    void chooseProvider(Provider choice);
    void chooseGoogleMode(GoogleMode choice);

    // A key that is missing, null or of the wrong JSON type gives the default.
    // Volumes accept any JSON number; whole-number keys round any JSON number. Unknown
    // keys are ignored.
    static AppPreferences fromJson(const nlohmann::json& object);

    // Every key in its fixed order: the fourteen of the first releases, then the caption
    // overlay's (a place not yet known is written as null), then the translation aids, then
    // voicePerSpeaker and catchUp, then the cost settings, then the program to listen to,
    // only when one is chosen.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const AppPreferences&, const AppPreferences&) = default;
};

} // namespace quorlin
