#include "app/core/app_preferences.h"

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

} // namespace

AppPreferences AppPreferences::fromJson(const nlohmann::json& object)
{
    AppPreferences p;
    readText(object, "interfaceLanguage", p.interfaceLanguage);
    readText(object, "sourceLanguage", p.sourceLanguage);
    readText(object, "targetLanguage", p.targetLanguage);
    readText(object, "provider", p.provider);
    readText(object, "googleMode", p.googleMode);
    readText(object, "customEndpoint", p.customEndpoint);
    readText(object, "customModel", p.customModel);
    readFlag(object, "subtitlesEnabled", p.subtitlesEnabled);
    readFlag(object, "dubbingEnabled", p.dubbingEnabled);
    readFlag(object, "automaticGender", p.automaticGender);
    readFlag(object, "launchAtStartup", p.launchAtStartup);
    readFlag(object, "closeToTray", p.closeToTray);
    readNumber(object, "originalVolume", p.originalVolume);
    readNumber(object, "dubbedVolume", p.dubbedVolume);
    return p;
}

nlohmann::ordered_json AppPreferences::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["interfaceLanguage"] = interfaceLanguage.toStdString();
    object["sourceLanguage"] = sourceLanguage.toStdString();
    object["targetLanguage"] = targetLanguage.toStdString();
    object["provider"] = provider.toStdString();
    object["googleMode"] = googleMode.toStdString();
    object["customEndpoint"] = customEndpoint.toStdString();
    object["customModel"] = customModel.toStdString();
    object["subtitlesEnabled"] = subtitlesEnabled;
    object["dubbingEnabled"] = dubbingEnabled;
    object["automaticGender"] = automaticGender;
    object["launchAtStartup"] = launchAtStartup;
    object["closeToTray"] = closeToTray;
    object["originalVolume"] = originalVolume;
    object["dubbedVolume"] = dubbedVolume;
    return object;
}

} // namespace quorlin
