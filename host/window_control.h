#pragma once

namespace quorlin::host {

// What the request handler may change on the main window.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    // Closing the window hides it while this is on and a tray icon exists.
    virtual void setCloseToTray(bool enabled) = 0;
};

} // namespace quorlin::host
