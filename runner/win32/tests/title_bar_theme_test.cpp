#include "runner/win32/title_bar_theme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace vexo {
namespace {

constexpr const wchar_t *personalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t *lightThemeValue = L"AppsUseLightTheme";

// The user's app mode value for one test: set or removed, and put back as it was afterwards.
class AppModeValue {
public:
    AppModeValue() { saved_ = appsUseLightTheme(); }
    ~AppModeValue() {
        if (saved_) {
            set(*saved_);
        } else {
            remove();
        }
    }

    static void set(DWORD value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, lightThemeValue, REG_DWORD, &value,
                                  sizeof(value)),
                  ERROR_SUCCESS);
    }
    static void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, lightThemeValue); }

private:
    std::optional<DWORD> saved_;
};

struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};

WindowAttributeSetter recordingInto(std::vector<AttributeCall> &calls) {
    return [&calls](HWND window, DWORD attribute, const void *value, DWORD size) {
        calls.push_back(
            {window, attribute, size, size == sizeof(BOOL) ? *static_cast<const BOOL *>(value) : -1});
        return S_OK;
    };
}

// A plain top-level window, never shown.
struct PlainWindow {
    HWND handle = CreateWindowExW(0, L"STATIC", L"title bar", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ~PlainWindow() { DestroyWindow(handle); }
};

TEST(TitleBarTheme, TheAppModeValueChoosesADarkOrALightTitleBar) {
    AppModeValue mode;
    PlainWindow window;
    ASSERT_NE(window.handle, nullptr);
    struct Case {
        DWORD light;
        BOOL dark;
    };
    for (const Case &c : {Case{0, TRUE}, Case{1, FALSE}, Case{2, FALSE}}) {
        SCOPED_TRACE(c.light);
        AppModeValue::set(c.light);
        std::vector<AttributeCall> calls;
        EXPECT_EQ(applyTitleBarTheme(window.handle, recordingInto(calls)), S_OK);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, window.handle);
        EXPECT_EQ(calls[0].attribute, 20u);
        EXPECT_EQ(calls[0].size, 4u);
        EXPECT_EQ(calls[0].value, c.dark);
    }
}

TEST(TitleBarTheme, WithoutTheValueNothingIsSet) {
    AppModeValue mode;
    PlainWindow window;
    AppModeValue::remove();
    std::vector<AttributeCall> calls;
    EXPECT_EQ(applyTitleBarTheme(window.handle, recordingInto(calls)), std::nullopt);
    EXPECT_TRUE(calls.empty());
}

TEST(TitleBarTheme, TheWindowManagerIsAskedForReal) {
    AppModeValue mode;
    PlainWindow window;
    AppModeValue::set(0);
    const std::optional<HRESULT> result = applyTitleBarTheme(window.handle);
    ASSERT_TRUE(result.has_value());
    // What the window manager answers depends on the system (and on wine): it is only logged.
    std::printf("DwmSetWindowAttribute(dark mode): 0x%08lX\n", static_cast<unsigned long>(*result));
}

}  // namespace
}  // namespace vexo
