// The Qt program's Windows steps: thin glue over the plain Win32 functions beside it.
#include "host/program/native_window.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>

#include "host/program/windows/com_apartment.h"
#include "host/program/windows/parent_console.h"
#include "host/program/windows/title_bar_theme.h"
#include "host/program/windows/window_placement.h"

namespace quorlin::host {

namespace {

class WindowsProcess final : public NativeProcess {
    windows::ComApartment com_;
};

// Re-applies the title bar theme when Windows says the colours or the theme changed.
class TitleBarThemeFollower final : public QObject, public QAbstractNativeEventFilter {
public:
    TitleBarThemeFollower(HWND window, QObject* parent) : QObject(parent), window_(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg->hwnd == window_
            && windows::isThemeChangeMessage(msg->message, msg->lParam))
            windows::updateTitleBarTheme(window_);
        return false; // Qt handles the message as usual
    }

private:
    HWND window_;
};

} // namespace

std::unique_ptr<NativeProcess> prepareNativeProcess()
{
    windows::attachToConsole();
    return std::make_unique<WindowsProcess>();
}

void placeMainWindow(QWindow& window)
{
    const auto handle = reinterpret_cast<HWND>(window.winId());
    windows::placeWindow(handle, {10, 10, 1280, 720});
    windows::updateTitleBarTheme(handle);
    new TitleBarThemeFollower(handle, &window);
}

} // namespace quorlin::host
