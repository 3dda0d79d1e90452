#pragma once

#include <array>
#include <utility>

#include <QList>
#include <QString>

namespace quorlin {

// One language the application knows, with the texts and codes the screens and
// services need. Codes are compared exactly, letter case included.
struct Language {
    const char* code;          // stored in the preferences, e.g. "en-US"
    const char* liveLabel;     // the live page's label, the language's own name
    const char* settingsLabel; // the settings page's label
    const char* englishName;   // names the language in translation prompts
    const char* studioCode;    // the studio path's target code
};

// The thirteen languages in their fixed order (the order of the settings lists).
const std::array<Language, 13>& languageCatalogue();

// The live page's label; a code the catalogue lacks is shown as itself.
QString languageLabel(const QString& code);

// (code, settings label) pairs in catalogue order.
QList<std::pair<QString, QString>> languageChoices();

// The English name for prompts; a code the catalogue lacks is named as itself.
QString languageName(const QString& code);

// The studio path's target code; a code the catalogue lacks gives the part before its
// first "-" (the whole code when it has none).
QString studioTargetLanguageCode(const QString& code);

} // namespace quorlin
