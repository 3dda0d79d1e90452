#include "app/core/language_catalogue.h"

namespace quorlin {

namespace {

const Language* find(const QString& code)
{
    for (const auto& language : languageCatalogue()) {
        if (code == QLatin1String(language.code))
            return &language;
    }
    return nullptr;
}

} // namespace

const std::array<Language, 13>& languageCatalogue()
{
    static const std::array<Language, 13> catalogue{{
        {"fa-XA", "فارسی", "فارسی", "Persian", "fa"},
        {"en-US", "English", "English (US)", "English", "en"},
        {"ar-XA", "العربية", "العربية", "Arabic", "ar"},
        {"es-ES", "Español", "Español", "Spanish", "es"},
        {"fr-FR", "Français", "Français", "French", "fr"},
        {"de-DE", "Deutsch", "Deutsch", "German", "de"},
        {"tr-TR", "Türkçe", "Türkçe", "Turkish", "tr"},
        {"ru-RU", "Русский", "Русский", "Russian", "ru"},
        {"ja-JP", "日本語", "日本語", "Japanese", "ja"},
        {"cmn-CN", "中文", "中文普通话", "Chinese Mandarin", "zh-Hans"},
        {"it-IT", "Italiano", "Italiano", "Italian", "it"},
        {"pt-BR", "Português", "Português", "Portuguese", "pt-BR"},
        {"hi-IN", "हिन्दी", "हिन्दी", "Hindi", "hi"},
    }};
    return catalogue;
}

QString languageLabel(const QString& code)
{
    const auto* language = find(code);
    return language ? QString::fromUtf8(language->liveLabel) : code;
}

QList<std::pair<QString, QString>> languageChoices()
{
    QList<std::pair<QString, QString>> choices;
    for (const auto& language : languageCatalogue())
        choices.append({QString::fromUtf8(language.code), QString::fromUtf8(language.settingsLabel)});
    return choices;
}

QString languageName(const QString& code)
{
    const auto* language = find(code);
    return language ? QString::fromUtf8(language->englishName) : code;
}

QString studioTargetLanguageCode(const QString& code)
{
    if (const auto* language = find(code))
        return QString::fromUtf8(language->studioCode);
    return code.section(QLatin1Char('-'), 0, 0);
}

} // namespace quorlin
