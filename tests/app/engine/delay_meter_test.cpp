/*
 * Feeds lists of delays to a meter and checks the median it reports, from no value at all to more
 * delays than its window holds.
 */
#include <gtest/gtest.h>

#include "app/engine/delay_meter.h"

namespace quorlin {
namespace {

using std::chrono::milliseconds;

TEST(DelayMeter, MedianOfTheLastTen)
{
    struct Case {
        const char* what;
        std::vector<int> delays;
        std::optional<int> median;
    };
    // In the last case the ten delays left are 10 to 100, whose middle two, 50 and 60, give 55.
    const Case cases[] = {
        {"none yet", {}, std::nullopt},
        {"one", {2300}, 2300},
        {"odd count: the middle one, whatever the order", {900, 4000, 1200}, 1200},
        {"even count: the mean of the middle two", {1000, 3000, 2000, 1500}, 1750},
        // The first three (all huge) fall out of the window of ten.
        {"only the last ten count", {90000, 90000, 90000, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new meter for each case, since earlier delays would stay in the window.
        DelayMeter meter;
        for (int delay : c.delays)
            meter.add(milliseconds(delay));
        const std::optional<milliseconds> expected = c.median ? std::optional(milliseconds(*c.median)) : std::nullopt;
        EXPECT_EQ(meter.median(), expected);
    }
}

} // namespace
} // namespace quorlin
