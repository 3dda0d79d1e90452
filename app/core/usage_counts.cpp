#include "app/core/usage_counts.h"

#include <cmath>

#include "app/core/json_member.h"

namespace quorlin {

TranslationUsage& TranslationUsage::operator+=(const TranslationUsage& other)
{
    requests += other.requests;
    inputTokens += other.inputTokens;
    outputTokens += other.outputTokens;
    inputCharacters += other.inputCharacters;
    outputCharacters += other.outputCharacters;
    return *this;
}

UsageCounts& UsageCounts::operator+=(const UsageCounts& other)
{
    recognitionRequests += other.recognitionRequests;
    recognitionSeconds += other.recognitionSeconds;
    gemini += other.gemini;
    custom += other.custom;
    synthesisRequests += other.synthesisRequests;
    synthesisCharacters += other.synthesisCharacters;
    synthesisSeconds += other.synthesisSeconds;
    studioSecondsSent += other.studioSecondsSent;
    studioSecondsReceived += other.studioSecondsReceived;
    return *this;
}

namespace {

nlohmann::ordered_json translationJson(const TranslationUsage& usage)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["requests"] = usage.requests;
    object["inputTokens"] = usage.inputTokens;
    object["outputTokens"] = usage.outputTokens;
    object["inputCharacters"] = usage.inputCharacters;
    object["outputCharacters"] = usage.outputCharacters;
    return object;
}

// Reads one member into `field`; false when it is present but not a usable count.
template <typename Number>
bool readCount(const nlohmann::json& object, const char* key, Number& field)
{
    const nlohmann::json* value = jsonMember(object, key);
    if (!value)
        return true;
    if (!value->is_number())
        return false;
    const double number = value->get<double>();
    if (!std::isfinite(number) || number < 0 || number > 1e15)
        return false;
    field = static_cast<Number>(number);
    return true;
}

bool readTranslation(const nlohmann::json& object, const char* key, TranslationUsage& usage)
{
    const nlohmann::json* value = jsonMember(object, key);
    if (!value)
        return true;
    if (!value->is_object())
        return false;
    return readCount(*value, "requests", usage.requests) && readCount(*value, "inputTokens", usage.inputTokens)
           && readCount(*value, "outputTokens", usage.outputTokens)
           && readCount(*value, "inputCharacters", usage.inputCharacters)
           && readCount(*value, "outputCharacters", usage.outputCharacters);
}

} // namespace

nlohmann::ordered_json UsageCounts::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["recognitionRequests"] = recognitionRequests;
    object["recognitionSeconds"] = recognitionSeconds;
    object["gemini"] = translationJson(gemini);
    object["custom"] = translationJson(custom);
    object["synthesisRequests"] = synthesisRequests;
    object["synthesisCharacters"] = synthesisCharacters;
    object["synthesisSeconds"] = synthesisSeconds;
    object["liveSecondsSent"] = studioSecondsSent;
    object["liveSecondsReceived"] = studioSecondsReceived;
    return object;
}

std::optional<UsageCounts> UsageCounts::fromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    UsageCounts counts;
    const bool usable = readCount(object, "recognitionRequests", counts.recognitionRequests)
                        && readCount(object, "recognitionSeconds", counts.recognitionSeconds)
                        && readTranslation(object, "gemini", counts.gemini)
                        && readTranslation(object, "custom", counts.custom)
                        && readCount(object, "synthesisRequests", counts.synthesisRequests)
                        && readCount(object, "synthesisCharacters", counts.synthesisCharacters)
                        && readCount(object, "synthesisSeconds", counts.synthesisSeconds)
                        && readCount(object, "liveSecondsSent", counts.studioSecondsSent)
                        && readCount(object, "liveSecondsReceived", counts.studioSecondsReceived);
    if (!usable)
        return std::nullopt;
    return counts;
}

} // namespace quorlin
