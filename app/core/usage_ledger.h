#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QDate>
#include <nlohmann/json.hpp>

#include "app/core/clock.h"
#include "app/core/price_table.h"
#include "app/core/usage_counts.h"

namespace quorlin {

// The usage of the current session and of each local calendar day, and the estimates
// drawn from them. Each count goes to the day on the clock's local date when it is
// added, so a session across midnight counts on both days. Main thread only.
class UsageLedger {
public:
    explicit UsageLedger(Clock& clock) : clock_(&clock) {}

    // The days of a stored usage file, or none when it is not one (torn, foreign, or
    // any member unusable): such a file is left out whole, never in part.
    static std::optional<std::map<QDate, UsageCounts>> readDays(const nlohmann::json& object);
    // The whole file: a marker, then the days oldest first.
    nlohmann::ordered_json toJson() const;

    void setDays(std::map<QDate, UsageCounts> days) { days_ = std::move(days); }
    void setPriceOverrides(PriceOverrides overrides) { overrides_ = std::move(overrides); }

    // A new session starts counting from zero.
    void startSession() { session_ = {}; }
    void add(const UsageCounts& delta);

    QDate today() const { return clock_->currentDateTime().date(); }
    const UsageCounts& session() const { return session_; }
    UsageCounts day(const QDate& date) const;
    const std::map<QDate, UsageCounts>& days() const { return days_; }

    // Estimates in US dollars: the session at today's prices, a day at that day's.
    double sessionCost() const { return estimateCost(session_, today(), overrides_); }
    double dayCost(const QDate& date) const { return estimateCost(day(date), date, overrides_); }

private:
    Clock* clock_;
    PriceOverrides overrides_;
    UsageCounts session_;
    std::map<QDate, UsageCounts> days_;
};

} // namespace quorlin
