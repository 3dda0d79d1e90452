#include "host/program/windows/window_placement.h"

#include <shellscalingapi.h>

namespace quorlin::host::windows {

WindowRect scaleToDpi(const WindowRect& logical, unsigned dpi)
{
    const double scale = dpi / 96.0;
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

unsigned monitorDpiAt(POINT point)
{
    UINT dpiX = 0;
    UINT dpiY = 0;
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return 96;
    return dpiX;
}

bool placeWindow(HWND window, const WindowRect& logical)
{
    const WindowRect physical = scaleToDpi(logical, monitorDpiAt(POINT{logical.x, logical.y}));
    return SetWindowPos(window, nullptr, physical.x, physical.y, physical.width, physical.height,
                        SWP_NOZORDER | SWP_NOACTIVATE)
           != FALSE;
}

} // namespace quorlin::host::windows
