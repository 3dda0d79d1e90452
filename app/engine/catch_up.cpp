#include "app/engine/catch_up.h"

#include <algorithm>

namespace quorlin {

double CatchUp::tempoFor(std::chrono::milliseconds waiting)
{
    if (waiting > startAbove)
        catchingUp_ = true;
    else if (waiting < stopBelow)
        catchingUp_ = false;
    if (!catchingUp_)
        return 1.0;
    // Faster the further behind: a dub that is only slightly too long for its speech
    // settles a few seconds behind at a gentle pace instead of lurching between two speeds.
    const double seconds = std::chrono::duration<double>(waiting).count();
    return std::min(fastestTempo, 1.0 + 0.05 * seconds);
}

} // namespace quorlin
