#include <gmock/gmock.h>

#include "host/program/windows/window_placement.h"

namespace quorlin::host::windows {
namespace {

TEST(WindowPlacement, LogicalPixelsScaleWithTheDisplay)
{
    const WindowRect mainWindow{10, 10, 1280, 720};
    EXPECT_EQ(scaleToDpi(mainWindow, 96), mainWindow);
    EXPECT_EQ(scaleToDpi(mainWindow, 144), (WindowRect{15, 15, 1920, 1080}));
    EXPECT_EQ(scaleToDpi(mainWindow, 120), (WindowRect{12, 12, 1600, 900}));
    EXPECT_EQ(scaleToDpi({10, 10, 1281, 721}, 168), (WindowRect{17, 17, 2241, 1261})) << "cut toward zero";
}

// A size that fits every screen: Windows keeps a window within the screen's size plus
// its frame (Wine's display-less driver has a 1024 × 768 screen).
TEST(WindowPlacement, TheOuterFrameGetsTheSize)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"Quorlin", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const WindowRect logical{10, 10, 640, 480};
    ASSERT_TRUE(placeWindow(window, logical));
    const WindowRect expected = scaleToDpi(logical, monitorDpiAt(POINT{10, 10}));
    RECT outer = {};
    GetWindowRect(window, &outer);
    EXPECT_EQ((WindowRect{outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top}), expected);
    DestroyWindow(window);
}

} // namespace
} // namespace quorlin::host::windows
