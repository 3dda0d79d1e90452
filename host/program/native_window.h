#pragma once

#include <memory>

class QWindow;

namespace quorlin::host {

// What the operating system adds around Qt. One implementation per OS
// (host/program/<os>/native_window.cpp); Qt itself does the window, the message loop,
// DPI and the tray everywhere.
class NativeProcess {
public:
    virtual ~NativeProcess() = default;
};

// Before QApplication exists. On Windows: output goes to the console the program was
// started from, and the UI thread enters COM's single-threaded apartment, until the
// returned object goes.
std::unique_ptr<NativeProcess> prepareNativeProcess();

// The main window's first place, 1280 × 720 logical pixels at (10, 10) (on Windows the
// outer frame, title bar included), and on Windows a title bar that follows the app theme.
void placeMainWindow(QWindow& window);

} // namespace quorlin::host
