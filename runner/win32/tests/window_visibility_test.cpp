#include "runner/win32/window_visibility.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/win32/tests/probe_process.h"

namespace vexo {
namespace {

using testing::pumpUntil;

struct TopLevelWindow {
    explicit TopLevelWindow(const wchar_t *title)
        : handle(CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr)) {}
    ~TopLevelWindow() { DestroyWindow(handle); }

    bool bringToFront() const {
        ShowWindow(handle, SW_SHOWNORMAL);
        SetForegroundWindow(handle);
        return pumpUntil([this] { return GetForegroundWindow() == handle; }, std::chrono::seconds(5));
    }

    HWND handle;
};

TEST(WindowVisibility, HiddenOrMinimisedWindowsAndNoWindowAreMinimized) {
    EXPECT_EQ(std::string(windowVisibility(nullptr)), "minimized");
    TopLevelWindow window(L"main");
    ASSERT_NE(window.handle, nullptr);
    EXPECT_EQ(std::string(windowVisibility(window.handle)), "minimized") << "never shown";

    ASSERT_TRUE(window.bringToFront());
    ShowWindow(window.handle, SW_MINIMIZE);
    pumpUntil([&] { return IsIconic(window.handle) != FALSE; }, std::chrono::seconds(5));
    ASSERT_TRUE(IsIconic(window.handle));
    EXPECT_EQ(std::string(windowVisibility(window.handle)), "minimized");

    ShowWindow(window.handle, SW_HIDE);
    EXPECT_EQ(std::string(windowVisibility(window.handle)), "minimized") << "hidden";
}

TEST(WindowVisibility, TheForegroundWindowIsForegroundAndBehindAnotherItIsBackground) {
    TopLevelWindow window(L"main");
    ASSERT_TRUE(window.bringToFront());
    EXPECT_EQ(std::string(windowVisibility(window.handle)), "foreground");

    // Another window of the same program in front, as a file dialog would be.
    TopLevelWindow dialog(L"dialog");
    ASSERT_TRUE(dialog.bringToFront());
    EXPECT_EQ(std::string(windowVisibility(window.handle)), "background");
    EXPECT_EQ(std::string(windowVisibility(dialog.handle)), "foreground");
}

}  // namespace
}  // namespace vexo
