#pragma once

#include <windows.h>

namespace quorlin::host::windows {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// A rectangle in logical pixels (96 DPI) scaled to a display's DPI, each figure cut
// toward zero: at 144 DPI (150 %) (10, 10) 1280 × 720 becomes (15, 15) 1920 × 1080.
WindowRect scaleToDpi(const WindowRect& logical, unsigned dpi);

// The DPI of the monitor nearest to a point in physical pixels (96 when unknown).
unsigned monitorDpiAt(POINT point);

// Moves and sizes the top-level window so that its outer frame, title bar included, is
// `logical` on the monitor nearest to its origin. False when Windows refused.
bool placeWindow(HWND window, const WindowRect& logical);

} // namespace quorlin::host::windows
