/*
 * Drives updateTitleBarTheme with a private registry key and a recording function in place of DWM,
 * then compares the attribute calls it made with the theme value stored under that key. Each
 * fixture test starts with an empty record and no theme value, so a test must write the value
 * before it expects a call. One test swaps the recorder for the real DWM call on a real window,
 * and the message test needs neither key nor window.
 */
#include <gmock/gmock.h>

#include "host/program/windows/title_bar_theme.h"

namespace quorlin::host::windows {
namespace {

struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
// Shared at namespace scope because recordAttribute is a plain function pointer and can carry no
// state of its own.
std::vector<AttributeCall> calls;

HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    calls.push_back({window, attribute, *static_cast<const BOOL*>(value), size});
    return S_OK;
}

class TitleBarThemeTest : public testing::Test {
protected:
    TitleBarThemeTest()
    {
        // The process id keeps test programs running at once apart, and the user's own theme
        // setting untouched.
        theme_.personalizeKey = L"Software\\QuorlinTest-" + std::to_wstring(GetCurrentProcessId()) + L"\\Personalize";
        theme_.setAttribute = &recordAttribute;
        calls.clear();
    }
    ~TitleBarThemeTest() override
    {
        // Deletes the parent of the Personalize key, so the whole test branch goes.
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\QuorlinTest-" + std::to_wstring(GetCurrentProcessId())).c_str());
    }

    void setAppsUseLightTheme(DWORD value)
    {
        // Creates the key if it is missing; until the first call there is no value to read.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, theme_.personalizeKey.c_str(), L"AppsUseLightTheme", REG_DWORD,
                                  &value, sizeof(value)),
                  ERROR_SUCCESS);
    }

    TitleBarTheme theme_;
    HWND window_ = reinterpret_cast<HWND>(0x1234);
};

TEST_F(TitleBarThemeTest, TheTitleBarIsDarkExactlyWhenAppsDoNotUseTheLightTheme)
{
    updateTitleBarTheme(window_, theme_);
    EXPECT_TRUE(calls.empty()) << "without a theme value Windows draws the title bar";

    setAppsUseLightTheme(0);
    updateTitleBarTheme(window_, theme_);
    setAppsUseLightTheme(1);
    updateTitleBarTheme(window_, theme_);
    ASSERT_EQ(calls.size(), 2u);
    constexpr DWORD immersiveDarkMode = 20;
    EXPECT_EQ(calls[0].window, window_);
    EXPECT_EQ(calls[0].attribute, immersiveDarkMode);
    EXPECT_EQ(calls[0].value, TRUE);
    EXPECT_EQ(calls[0].size, 4u);
    EXPECT_EQ(calls[1].attribute, immersiveDarkMode);
    EXPECT_EQ(calls[1].value, FALSE);
}

TEST_F(TitleBarThemeTest, ARealWindowTakesTheAttributeWithoutFault)
{
    setAppsUseLightTheme(0);
    HWND window = CreateWindowExW(0, L"STATIC", L"Quorlin", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    theme_.setAttribute = nullptr; // DWM itself (a stub under Wine)
    updateTitleBarTheme(window, theme_);
    DestroyWindow(window);
}

TEST(TitleBarThemeMessages, TheThemeIsReadAgainAfterColourAndThemeChanges)
{
    wchar_t immersive[] = L"ImmersiveColorSet";
    wchar_t policy[] = L"Policy";
    EXPECT_TRUE(isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0));
    EXPECT_TRUE(isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(immersive)));
    EXPECT_FALSE(isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(policy)));
    // This message may come without a text, so a zero parameter must not be read as a string.
    EXPECT_FALSE(isThemeChangeMessage(WM_SETTINGCHANGE, 0));
    EXPECT_FALSE(isThemeChangeMessage(WM_SIZE, 0));
}

} // namespace
} // namespace quorlin::host::windows
