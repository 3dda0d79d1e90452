#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/studio/studio_reconnect_policy.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

TEST(StudioReconnectPolicy, RetriesOnlyEndsThatANewConnectionMayFix)
{
    struct Case {
        std::optional<int> code;
        const char* reason;
        bool retry;
    };
    const Case cases[] = {
        {std::nullopt, "", true}, // cut without a closing frame
        {1006, "", true},
        {1011, "", true},
        {1011, "Internal error encountered.", true},
        {1011, "The service is currently unavailable.", true},
        {1011, "Deadline expired before operation could complete.", true},
        {1001, "", true},
        {1012, "", true},
        {1013, "", true},
        {1014, "", true},
        {1000, "", false}, // the server meant to end it
        {1002, "", false},
        {1007, "Request contains an invalid argument.", false},
        {1007, "", false},
        {1008, "models/x is not found for API version v1beta", false},
        {1008, "", false},
        {1015, "", false},
        {4000, "", false},
        {1011, "You exceeded your current quota, please check your plan and billing details.", false},
        {1011, "RESOURCE_EXHAUSTED", false},
        {1011, "PERMISSION_DENIED: API key not valid. Please pass a valid API key.", false},
        {1011, "HTTP 403", false},
        {1011, "Location not supported", false},
        {1011, "error 500 then 1403 retries", true}, // numbers inside others are no status
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudioReconnectPolicy::worthRetrying(c.code, QString::fromUtf8(c.reason)), c.retry)
            << (c.code ? *c.code : -1) << " " << c.reason;
}

TEST(StudioReconnectPolicy, PausesGrowAndThreeTriesFitInAnyMinute)
{
    using Pause = std::optional<std::chrono::milliseconds>;
    struct Step {
        std::chrono::milliseconds at; // when the end is seen
        Pause pause;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"close together: 1, 2, 4 s, then no more",
         {{0s, 1s}, {10s, 2s}, {20s, 4s}, {30s, std::nullopt}, {60s, std::nullopt}}},
        {"tries leave the count a minute after they were made",
         {{0s, 1s}, {10s, 2s}, {20s, 4s}, {61s, 4s}, {72s, 4s}, {140s, 1s}}},
        {"the first try counts from when it is made, after its pause",
         {{0s, 1s}, {2s, 2s}, {5s, 4s}, {60s, std::nullopt}, {61s, 4s}}},
        {"far apart, each waits 1 s", {{0s, 1s}, {70s, 1s}, {140s, 1s}, {210s, 1s}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioReconnectPolicy policy;
        for (const auto& step : c.steps)
            EXPECT_EQ(policy.nextPause(step.at), step.pause) << "at " << step.at.count() << " ms";
    }
}

} // namespace
} // namespace quorlin
