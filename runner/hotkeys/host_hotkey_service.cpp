#include "runner/hotkeys/host_hotkey_service.h"

#include <QGuiApplication>

#include "runner/hotkeys/core/system_hotkey_platform.h"
#include "runner/hotkeys/core/win32_error.h"
#include "runner/hotkeys/global_hotkey_service.h"

namespace vexo {
namespace {

// The system's hook platform with the poster its threads post through.
class HostHotkeyPlatform final : public hotkeys::HotkeyHookPlatform {
public:
    explicit HostHotkeyPlatform(HostMessagePoster &poster)
        : poster_(poster), platform_(hotkeys::makeSystemHotkeyPlatform(poster_)) {}

    hotkeys::HotkeyStopSignalResult createStopSignal() override { return platform_->createStopSignal(); }
    void runHookThread(hotkeys::HotkeyHookRun &run) override { platform_->runHookThread(run); }

private:
    HostHotkeyMessagePoster poster_;
    std::unique_ptr<hotkeys::HotkeyHookPlatform> platform_;
};

}  // namespace

hotkeys::HotkeyPostOutcome HostHotkeyMessagePoster::post(std::uint32_t message, std::uint32_t wParam,
                                                         std::uint32_t lParam) {
    if (poster_.post(message, wParam, static_cast<std::intptr_t>(lParam))) return {true, 0};
    return {false, hotkeys::kErrorInvalidWindowHandle};
}

bool hostSupportsGlobalHotkeys() {
#if defined(_WIN32)
    return true;
#else
    return QGuiApplication::platformName() == QStringLiteral("xcb");
#endif
}

std::unique_ptr<HostHotkeyService> makeHostHotkeyService(const HostServiceContext &context) {
    return std::make_unique<GlobalHotkeyService>(
        context.messenger,
        std::make_unique<HookPlatformRuns>(std::make_unique<HostHotkeyPlatform>(context.poster)),
        hostSupportsGlobalHotkeys());
}

}  // namespace vexo
