#pragma once

// X11HotkeyPlatform: the operator hotkeys on an X server. The run's thread has an XCB connection of
// its own (nothing of it is shared with the toolkit's connection), follows the XKB indicator named
// "Scroll Lock" as the gate, and while the gate is open grabs keypad plus and minus on the root
// window without Ctrl, Alt, Shift or Super (with or without Caps Lock and Num Lock). The server then
// withholds those keys from every window, and an active grab keeps each release paired with its
// press; a chord with a modifier is not grabbed and reaches the focused window. With detectable
// auto-repeat a held key is posted once, on its first press. The wait is poll() on the connection
// and an eventfd, the run's stop signal.
// Codes: no display or connection 6; a grab refused by another client 5; the connection lost while
// serving 31 (reported once); a press the poster refuses is reported with its code.
//
//     X11HotkeyPlatform platform(poster);                  // poster: onto the UI thread
//     HotkeyHookRunner runner(platform);
//     runner.start(activateBindings(*resolved), generation);

#include <string>

#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/hotkeys/core/hotkey_messages.h"

namespace vexo::hotkeys {

class X11HotkeyPlatform final : public HotkeyHookPlatform {
public:
    // displayName empty: the DISPLAY of the environment. The poster must outlive every run.
    explicit X11HotkeyPlatform(HotkeyMessagePoster &poster, std::string displayName = {});

    HotkeyStopSignalResult createStopSignal() override;
    void runHookThread(HotkeyHookRun &run) override;

private:
    HotkeyMessagePoster &poster_;
    std::string displayName_;
};

}  // namespace vexo::hotkeys
