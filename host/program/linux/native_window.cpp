#include "host/program/native_window.h"

#include <QWindow>

namespace quorlin::host {

std::unique_ptr<NativeProcess> prepareNativeProcess()
{
    return std::make_unique<NativeProcess>();
}

void placeMainWindow(QWindow& window)
{
    // The window manager draws the frame around this.
    window.setGeometry(10, 10, 1280, 720);
}

} // namespace quorlin::host
