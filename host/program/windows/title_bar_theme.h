#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quorlin::host::windows {

// The title bar follows the user's app theme (Settings → Personalisation → Colours):
// dark when "AppsUseLightTheme" is 0, Windows' own otherwise.
struct TitleBarTheme {
    using AttributeSetter = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);

    // Where Windows keeps the app theme, under HKEY_CURRENT_USER; tests use their own key.
    std::wstring personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    // DwmSetWindowAttribute; a seam because DWM does nothing under Wine.
    AttributeSetter setAttribute = nullptr;
};

// "AppsUseLightTheme" as a flag; nothing when it cannot be read.
std::optional<bool> appsUseLightTheme(const TitleBarTheme& theme = {});

// Sets the window's immersive dark mode from the app theme; leaves the title bar as
// Windows draws it when the theme cannot be read.
void updateTitleBarTheme(HWND window, const TitleBarTheme& theme = {});

// The messages after which the theme may have changed: the colourisation change, and
// the setting change Windows broadcasts as "ImmersiveColorSet" when the user switches
// between light and dark.
bool isThemeChangeMessage(UINT message, LPARAM lParam);

} // namespace quorlin::host::windows
