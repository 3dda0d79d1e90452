#pragma once

#include <map>
#include <string>
#include <vector>

#include <QDate>
#include <QString>

#include "app/core/usage_counts.h"

namespace quorlin {

// One price of the table, in US dollars per unit, with where and when it was read. A
// price with `effectiveFrom` replaces the one before it (same key) from that day on.
struct Price {
    const char* key;
    const char* unit;
    double usd;
    const char* effectiveFrom; // "" when the price holds from the start
    const char* readOn;        // the day the price was looked up
    const char* source;        // the page it was read from
};

// The prices the estimate uses, oldest first per key.
const std::vector<Price>& priceTable();

// The keys in the table's order, each once.
std::vector<std::string> priceKeys();

// The table's price of `key` on `day`; 0 for a key the table lacks.
double tablePrice(const std::string& key, const QDate& day);

// The user's prices by key; they replace the table's on every day.
using PriceOverrides = std::map<std::string, double>;

// Characters per token where a service did not count its tokens.
inline constexpr double charactersPerToken = 4.0;

// What `counts` would cost on `day`, in US dollars: an estimate from the prices, never a bill.
double estimateCost(const UsageCounts& counts, const QDate& day, const PriceOverrides& overrides);

} // namespace quorlin
