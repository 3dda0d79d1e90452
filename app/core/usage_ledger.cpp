#include "app/core/usage_ledger.h"

#include "app/core/json_member.h"

namespace quorlin {

namespace {

constexpr const char* fileMarker = "quorlin-usage";
constexpr int fileVersion = 1;

} // namespace

std::optional<std::map<QDate, UsageCounts>> UsageLedger::readDays(const nlohmann::json& object)
{
    const nlohmann::json* marker = jsonMember(object, "format");
    const nlohmann::json* version = jsonMember(object, "version");
    const nlohmann::json* days = jsonMember(object, "days");
    if (!marker || *marker != fileMarker || !version || *version != fileVersion || !days || !days->is_object())
        return std::nullopt;
    std::map<QDate, UsageCounts> read;
    for (const auto& [key, value] : days->items()) {
        const QDate date = QDate::fromString(QString::fromStdString(key), Qt::ISODate);
        std::optional<UsageCounts> counts = UsageCounts::fromJson(value);
        if (!date.isValid() || !counts)
            return std::nullopt;
        read[date] = *counts;
    }
    return read;
}

nlohmann::ordered_json UsageLedger::toJson() const
{
    nlohmann::ordered_json days = nlohmann::ordered_json::object();
    for (const auto& [date, counts] : days_)
        days[date.toString(Qt::ISODate).toStdString()] = counts.toJson();
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["format"] = fileMarker;
    object["version"] = fileVersion;
    object["days"] = std::move(days);
    return object;
}

void UsageLedger::add(const UsageCounts& delta)
{
    session_ += delta;
    days_[today()] += delta;
}

UsageCounts UsageLedger::day(const QDate& date) const
{
    const auto found = days_.find(date);
    return found != days_.end() ? found->second : UsageCounts();
}

} // namespace quorlin
