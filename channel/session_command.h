#pragma once

namespace quorlin::channel {

// What the user asks of the dubbing session from outside the window: from the tray, or
// from a later start of the program (--toggle, --start, --stop), which the host hands
// to the logic. Toggle starts or stops; Start only starts and Stop only stops.
enum class SessionCommand { Toggle, Start, Stop };

} // namespace quorlin::channel
