#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin {

// Every user choice that outlives a run; also the keys of settings.json. Fields are
// public and are not validated: a value outside the usual ones is kept as it is.
struct AppPreferences {
    QString interfaceLanguage = QStringLiteral("fa");
    QString sourceLanguage = QStringLiteral("en-US");
    QString targetLanguage = QStringLiteral("fa-XA");
    QString provider = QStringLiteral("google");
    QString googleMode = QStringLiteral("cloud");
    QString customEndpoint = QStringLiteral("https://api.openai.com/v1/chat/completions");
    QString customModel = QStringLiteral("gpt-4o-mini");
    bool subtitlesEnabled = true;
    bool dubbingEnabled = true;
    bool automaticGender = true;
    bool launchAtStartup = false;
    bool closeToTray = true;
    double originalVolume = 0.24;
    double dubbedVolume = 0.92;

    // A key that is missing, null or of the wrong JSON type gives the default.
    // Volumes accept any JSON number. Unknown keys are ignored.
    static AppPreferences fromJson(const nlohmann::json& object);

    // The fourteen keys in their fixed order.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const AppPreferences&, const AppPreferences&) = default;
};

} // namespace quorlin
