#include "app/engine/catch_up.h"

namespace quorlin {

double CatchUp::tempoFor(std::chrono::milliseconds waiting)
{
    if (waiting > startAbove)
        catchingUp_ = true;
    else if (waiting < stopBelow)
        catchingUp_ = false;
    // The whole way at the fastest pace: the queue drains in the fewest clips, and the
    // pace changes at most twice per catch-up, at clip joins.
    return catchingUp_ ? fastestTempo : 1.0;
}

} // namespace quorlin
