#include "host/program/windows/title_bar_theme.h"

#include <dwmapi.h>

#include <cwchar>

// Missing from MinGW-w64's headers; the value Windows 10 20H1 and later use.
#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace quorlin::host::windows {

std::optional<bool> appsUseLightTheme(const TitleBarTheme& theme)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, theme.personalizeKey.c_str(), L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr,
                     &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value != 0;
}

void updateTitleBarTheme(HWND window, const TitleBarTheme& theme)
{
    const auto light = appsUseLightTheme(theme);
    if (!light)
        return;
    const BOOL dark = *light ? FALSE : TRUE;
    const auto set = theme.setAttribute ? theme.setAttribute : &DwmSetWindowAttribute;
    set(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

bool isThemeChangeMessage(UINT message, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    if (message != WM_SETTINGCHANGE || lParam == 0)
        return false;
    return std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

} // namespace quorlin::host::windows
