#pragma once

// HotkeyKeyDecider: the low-level keyboard hook's decision for one run. For each key event it says
// whether the event is withheld from every window. While the Scroll Lock gate is open, the first
// key-down of a bound key without Ctrl, Alt, Shift or a Windows key is a press: it is posted, and
// that key-down, its auto-repeats and its key-up are withheld. Everything else passes, Scroll Lock
// included. It runs on the hook thread only, takes no lock and allocates only when a key enters one
// of its two small sets; the stop flag is read atomically, and when set every event passes.
//
//     HotkeyKeyDecider decider(std::move(bindings), keyState, messages, shared.stop);
//     if (decider.decideKeyEvent(HotkeyKeyMessage::keyDown, event->vkCode)) return 1;

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "runner/hotkeys/core/hotkey_bindings.h"
#include "runner/hotkeys/core/hotkey_messages.h"

namespace vexo::hotkeys {

enum class HotkeyKeyMessage { keyDown, keyUp, other };

// The keyboard's state as the system sees it now, by virtual-key code.
class KeyStateReader {
public:
    virtual ~KeyStateReader() = default;
    // The key's toggle state (the low bit of its key state): Scroll Lock's gate.
    virtual bool isToggled(std::uint32_t virtualKey) const = 0;
    // The key is physically down (the high bit of its asynchronous key state).
    virtual bool isDown(std::uint32_t virtualKey) const = 0;
};

class HotkeyKeyDecider {
public:
    // Reads the gate from Scroll Lock's toggle state, and when it is open counts the bound keys that
    // are already held as down, so that they fire only after a new press.
    HotkeyKeyDecider(std::vector<ActiveHotkeyBinding> bindings, const KeyStateReader &keyState,
                     HotkeyRunPoster &messages, const std::atomic<bool> &stopFlag);

    // True to withhold the event. A missing virtual key is an event without its record.
    bool decideKeyEvent(HotkeyKeyMessage message, std::optional<std::uint32_t> virtualKey);
    // Held bound keys count as down again; only those of them that were taken stay taken.
    void resyncHeldKeys();

    bool gateOpen() const { return gateOpen_; }

private:
    std::uint32_t currentModifierMask() const;

    std::vector<ActiveHotkeyBinding> bindings_;
    const KeyStateReader &keyState_;
    HotkeyRunPoster &messages_;
    const std::atomic<bool> &stopFlag_;
    std::vector<std::uint32_t> keysDown_;
    std::vector<std::uint32_t> swallowed_;
    bool gateOpen_ = false;
    bool scrollLockHeld_ = false;
};

}  // namespace vexo::hotkeys
