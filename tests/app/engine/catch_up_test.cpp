// The pace of the dubs: 1.25x once more than 3 s wait, until less than 1 s waits.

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
        {0, 1.0},     {2000, 1.0}, {3000, 1.0}, {3001, 1.25},  {2000, 1.25},
        {1000, 1.25}, {999, 1.0},  {2500, 1.0}, {60000, 1.25}, {999, 1.0},
    };
    CatchUp catchUp;
    for (const Step& step : steps) {
        EXPECT_EQ(catchUp.tempoFor(std::chrono::milliseconds(step.waitingMs)), step.tempo) << step.waitingMs;
        EXPECT_EQ(catchUp.catchingUp(), step.tempo > 1.0) << step.waitingMs;
    }
}

} // namespace
} // namespace quorlin
