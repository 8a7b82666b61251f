#pragma once

// The host's side of the method channel "vexo_notifications/window", over the main window:
//   - "getVisibility" answers "minimized" while the window is hidden or minimised (also before it
//     was first shown), "foreground" while it is the active window, "background" otherwise (another
//     window of the program, a file dialog, counts as background): hostWindowVisibility;
//   - "activate" restores the window only when it is minimised (a maximised one stays maximised),
//     raises and activates it; it answers null, also without a window;
//   - every other method is not implemented.
// The handler is removed when the binding goes away. UI thread only.
//
//     HostWindowChannel channel(engine.registrar().messenger(), &window);

#include <QPointer>
#include <QWidget>

#include "platform/engine/binary_messenger.h"
#include "runner/win32/host_message_router.h"

namespace vexo {

class HostWindowChannel final : public HostService {
public:
    static inline const QString channelName = QStringLiteral("vexo_notifications/window");

    HostWindowChannel(engine::BinaryMessenger &messenger, QWidget *window);
    ~HostWindowChannel() override;
    HostWindowChannel(const HostWindowChannel &) = delete;
    HostWindowChannel &operator=(const HostWindowChannel &) = delete;

    // "minimized", "foreground" or "background".
    static QString visibilityOf(const QWidget *window);

private:
    engine::BinaryMessenger &messenger_;
    QPointer<QWidget> window_;
};

// The stand-in for the global-hotkey service on "kordel/operator_hotkeys", which this host does not
// have yet: "isSupported" answers false, every other method is not implemented, so the application
// falls back to its in-window hotkeys and says once per sign-in that global ones are unavailable.
// It takes none of the host's messages.
class HostOperatorHotkeysStandIn final : public HostHotkeyService {
public:
    static inline const QString channelName = QStringLiteral("kordel/operator_hotkeys");

    explicit HostOperatorHotkeysStandIn(engine::BinaryMessenger &messenger);
    ~HostOperatorHotkeysStandIn() override;

    bool handleHotkeyMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return false; }
    HostOperatorHotkeysStandIn(const HostOperatorHotkeysStandIn &) = delete;
    HostOperatorHotkeysStandIn &operator=(const HostOperatorHotkeysStandIn &) = delete;

private:
    engine::BinaryMessenger &messenger_;
};

}  // namespace vexo
