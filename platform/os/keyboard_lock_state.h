#pragma once

// KeyboardLockState: the keyboard's lock states as the window system shows them.
//   - SystemKeyboardLockState reads Scroll Lock on Windows from GetKeyState, and under X11 from
//     the XKB indicator named "Scroll Lock" on the application's display; without an X11 display
//     (offscreen, Wayland) or without that indicator it reads off.
//   - FakeKeyboardLockState (platform/os/testing) is set by tests.
// Read it on the UI thread, with a QGuiApplication in place.
//
//     SystemKeyboardLockState locks;
//     if (locks.scrollLockOn()) dispatch();

namespace vexo {

class KeyboardLockState {
public:
    virtual ~KeyboardLockState() = default;
    virtual bool scrollLockOn() const = 0;
};

class SystemKeyboardLockState final : public KeyboardLockState {
public:
    bool scrollLockOn() const override;
};

}  // namespace vexo
