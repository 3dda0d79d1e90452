// The pace of the dubs: faster once more than 3 s wait, as fast as before until less than
// 1 s waits, never beyond 1.25x.

#include <gtest/gtest.h>

#include "app/engine/catch_up.h"

namespace quorlin {
namespace {

TEST(CatchUp, StartsAboveThreeSecondsAndStopsUnderOne)
{
    struct Step {
        int waitingMs;
        double tempo;
    };
    // One session's clips in order: the pace holds between the thresholds.
    const Step steps[] = {
        {0, 1.0},       {2000, 1.0},  {3000, 1.0},   {3001, 1.15005}, {2000, 1.1},
        {1000, 1.05},   {999, 1.0},   {2500, 1.0},   {4000, 1.2},     {5000, 1.25},
        {60000, 1.25},  {999, 1.0},
    };
    CatchUp catchUp;
    for (const Step& step : steps) {
        EXPECT_NEAR(catchUp.tempoFor(std::chrono::milliseconds(step.waitingMs)), step.tempo, 1e-9) << step.waitingMs;
        EXPECT_EQ(catchUp.catchingUp(), step.tempo > 1.0) << step.waitingMs;
    }
}

} // namespace
} // namespace quorlin
