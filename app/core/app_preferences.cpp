#include "app/core/app_preferences.h"

#include <algorithm>
#include <cmath>

#include "app/core/json_member.h"

namespace quorlin {

namespace {

void readText(const nlohmann::json& object, const char* key, QString& field)
{
    if (const auto* value = jsonMember(object, key); value && value->is_string())
        field = QString::fromStdString(value->get_ref<const std::string&>());
}

void readFlag(const nlohmann::json& object, const char* key, bool& field)
{
    if (const auto* value = jsonMember(object, key); value && value->is_boolean())
        field = value->get<bool>();
}

void readNumber(const nlohmann::json& object, const char* key, double& field)
{
    if (const auto* value = jsonMember(object, key); value && value->is_number())
        field = value->get<double>();
}

void readWhole(const nlohmann::json& object, const char* key, int& field)
{
    double number = field;
    readNumber(object, key, number);
    field = static_cast<int>(std::clamp(std::round(number), -1e9, 1e9));
}

void readWhole(const nlohmann::json& object, const char* key, std::optional<int>& field)
{
    if (const auto* value = jsonMember(object, key); value && value->is_number()) {
        int whole = 0;
        readWhole(object, key, whole);
        field = whole;
    }
}

// Prices by key: members that are not non-negative numbers are left out.
void readPrices(const nlohmann::json& object, const char* key, std::map<std::string, double>& field)
{
    const auto* value = jsonMember(object, key);
    if (!value || !value->is_object())
        return;
    for (const auto& [name, price] : value->items()) {
        if (price.is_number() && price.get<double>() >= 0)
            field[name] = price.get<double>();
    }
}

nlohmann::ordered_json wholeOrNull(const std::optional<int>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

template <typename Choice>
struct ChoiceWord {
    Choice choice;
    QLatin1StringView word;
};

constexpr ChoiceWord<Provider> providerWords[] = {{Provider::Google, QLatin1StringView("google")},
                                                  {Provider::Custom, QLatin1StringView("custom")}};
constexpr ChoiceWord<GoogleMode> googleModeWords[] = {{GoogleMode::Cloud, QLatin1StringView("cloud")},
                                                      {GoogleMode::AiStudio, QLatin1StringView("aiStudio")}};

template <typename Choice, std::size_t count>
QString wordOf(const ChoiceWord<Choice> (&words)[count], Choice choice, const QString& unrecognised)
{
    for (const ChoiceWord<Choice>& known : words) {
        if (known.choice == choice)
            return known.word;
    }
    return unrecognised;
}

// Words compare exactly, as they always have: "Custom" is not "custom".
template <typename Choice, std::size_t count>
void setFromWord(const ChoiceWord<Choice> (&words)[count], const QString& word, Choice& choice, QString& unrecognised)
{
    for (const ChoiceWord<Choice>& known : words) {
        if (known.word == word) {
            choice = known.choice;
            unrecognised.clear();
            return;
        }
    }
    choice = Choice::Unrecognised;
    unrecognised = word;
}

template <typename Choice>
void choose(Choice chosen, Choice& choice, QString& unrecognised)
{
    if (chosen == Choice::Unrecognised)
        return;
    choice = chosen;
    unrecognised.clear();
}

} // namespace

QString AppPreferences::providerWord() const
{
    return wordOf(providerWords, provider, unrecognisedProvider);
}

QString AppPreferences::googleModeWord() const
{
    return wordOf(googleModeWords, googleMode, unrecognisedGoogleMode);
}

void AppPreferences::setProviderWord(const QString& word)
{
    setFromWord(providerWords, word, provider, unrecognisedProvider);
}

void AppPreferences::setGoogleModeWord(const QString& word)
{
    setFromWord(googleModeWords, word, googleMode, unrecognisedGoogleMode);
}

void AppPreferences::chooseProvider(Provider choice)
{
    choose(choice, provider, unrecognisedProvider);
}

void AppPreferences::chooseGoogleMode(GoogleMode choice)
{
    choose(choice, googleMode, unrecognisedGoogleMode);
}

AppPreferences AppPreferences::fromJson(const nlohmann::json& object)
{
    AppPreferences p;
    readText(object, "interfaceLanguage", p.interfaceLanguage);
    readText(object, "sourceLanguage", p.sourceLanguage);
    readText(object, "targetLanguage", p.targetLanguage);
    QString word = p.providerWord();
    readText(object, "provider", word);
    p.setProviderWord(word);
    word = p.googleModeWord();
    readText(object, "googleMode", word);
    p.setGoogleModeWord(word);
    readText(object, "customEndpoint", p.customEndpoint);
    readText(object, "customModel", p.customModel);
    readFlag(object, "subtitlesEnabled", p.subtitlesEnabled);
    readFlag(object, "dubbingEnabled", p.dubbingEnabled);
    readFlag(object, "automaticGender", p.automaticGender);
    readFlag(object, "launchAtStartup", p.launchAtStartup);
    readFlag(object, "closeToTray", p.closeToTray);
    readNumber(object, "originalVolume", p.originalVolume);
    readNumber(object, "dubbedVolume", p.dubbedVolume);
    readFlag(object, "captionOverlayShown", p.captionOverlayShown);
    readWhole(object, "captionOverlayX", p.captionOverlayX);
    readWhole(object, "captionOverlayY", p.captionOverlayY);
    readWhole(object, "captionOverlayWidth", p.captionOverlayWidth);
    readWhole(object, "captionOverlayHeight", p.captionOverlayHeight);
    readWhole(object, "captionOverlayFontSize", p.captionOverlayFontSize);
    readFlag(object, "captionOverlayClickThrough", p.captionOverlayClickThrough);
    readText(object, "glossary", p.glossary);
    readFlag(object, "translationContext", p.translationContext);
    readFlag(object, "voicePerSpeaker", p.voicePerSpeaker);
    readFlag(object, "catchUp", p.catchUp);
    readNumber(object, "dailyLimit", p.dailyLimit);
    readPrices(object, "priceOverrides", p.priceOverrides);
    readText(object, "listenTo", p.listenTo);
    readText(object, "listenToName", p.listenToName);
    return p;
}

nlohmann::ordered_json AppPreferences::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["interfaceLanguage"] = interfaceLanguage.toStdString();
    object["sourceLanguage"] = sourceLanguage.toStdString();
    object["targetLanguage"] = targetLanguage.toStdString();
    object["provider"] = providerWord().toStdString();
    object["googleMode"] = googleModeWord().toStdString();
    object["customEndpoint"] = customEndpoint.toStdString();
    object["customModel"] = customModel.toStdString();
    object["subtitlesEnabled"] = subtitlesEnabled;
    object["dubbingEnabled"] = dubbingEnabled;
    object["automaticGender"] = automaticGender;
    object["launchAtStartup"] = launchAtStartup;
    object["closeToTray"] = closeToTray;
    object["originalVolume"] = originalVolume;
    object["dubbedVolume"] = dubbedVolume;
    object["captionOverlayShown"] = captionOverlayShown;
    object["captionOverlayX"] = wholeOrNull(captionOverlayX);
    object["captionOverlayY"] = wholeOrNull(captionOverlayY);
    object["captionOverlayWidth"] = captionOverlayWidth;
    object["captionOverlayHeight"] = captionOverlayHeight;
    object["captionOverlayFontSize"] = captionOverlayFontSize;
    object["captionOverlayClickThrough"] = captionOverlayClickThrough;
    object["glossary"] = glossary.toStdString();
    object["translationContext"] = translationContext;
    object["voicePerSpeaker"] = voicePerSpeaker;
    object["catchUp"] = catchUp;
    object["dailyLimit"] = dailyLimit;
    object["priceOverrides"] = priceOverrides;
    // Everything the computer plays is the default and is stored as it always was: without
    // these keys.
    if (!listenTo.isEmpty()) {
        object["listenTo"] = listenTo.toStdString();
        object["listenToName"] = listenToName.toStdString();
    }
    return object;
}

} // namespace quorlin
