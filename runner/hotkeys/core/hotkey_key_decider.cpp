#include "runner/hotkeys/core/hotkey_key_decider.h"

#include <algorithm>

namespace vexo::hotkeys {

namespace {

bool contains(const std::vector<std::uint32_t> &keys, std::uint32_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// True when the key was there.
bool remove(std::vector<std::uint32_t> &keys, std::uint32_t key) {
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

}  // namespace

HotkeyKeyDecider::HotkeyKeyDecider(std::vector<ActiveHotkeyBinding> bindings, const KeyStateReader &keyState,
                                   HotkeyRunPoster &messages, const std::atomic<bool> &stopFlag)
    : bindings_(std::move(bindings)),
      keyState_(keyState),
      messages_(messages),
      stopFlag_(stopFlag),
      gateOpen_(keyState.isToggled(kVirtualKeyScroll)),
      scrollLockHeld_(keyState.isDown(kVirtualKeyScroll)) {
    if (gateOpen_) resyncHeldKeys();
}

bool HotkeyKeyDecider::decideKeyEvent(HotkeyKeyMessage message, std::optional<std::uint32_t> virtualKey) {
    if (message == HotkeyKeyMessage::other) return false;
    if (bindings_.empty() || stopFlag_.load(std::memory_order_relaxed) || !virtualKey) return false;
    const bool down = message == HotkeyKeyMessage::keyDown;
    const std::uint32_t key = *virtualKey;

    // Scroll Lock is never withheld, so its light and toggle state follow the gate.
    if (key == kVirtualKeyScroll) {
        if (!down) {
            scrollLockHeld_ = false;
        } else if (!scrollLockHeld_) {
            scrollLockHeld_ = true;
            gateOpen_ = !gateOpen_;
            if (gateOpen_) resyncHeldKeys();
        }
        return false;
    }

    const auto binding = std::find_if(bindings_.begin(), bindings_.end(),
                                      [key](const ActiveHotkeyBinding &b) { return b.virtualKey == key; });
    if (binding == bindings_.end()) return false;

    // A taken key stays taken until it is up, whatever the gate does meanwhile, so that no window
    // sees a key-up without its key-down.
    if (!down) {
        remove(keysDown_, key);
        return remove(swallowed_, key);
    }
    if (contains(keysDown_, key)) return contains(swallowed_, key);  // auto-repeat

    keysDown_.push_back(key);
    if (!gateOpen_) return false;
    if (currentModifierMask() != binding->modifierMask) return false;
    if (!messages_.postPressed(binding->id)) return false;
    swallowed_.push_back(key);
    return true;
}

void HotkeyKeyDecider::resyncHeldKeys() {
    keysDown_.clear();
    std::vector<std::uint32_t> stillSwallowed;
    for (const ActiveHotkeyBinding &binding : bindings_) {
        if (!keyState_.isDown(binding.virtualKey)) continue;
        keysDown_.push_back(binding.virtualKey);
        if (contains(swallowed_, binding.virtualKey)) stillSwallowed.push_back(binding.virtualKey);
    }
    swallowed_ = std::move(stillSwallowed);
}

std::uint32_t HotkeyKeyDecider::currentModifierMask() const {
    std::uint32_t mask = 0;
    if (keyState_.isDown(kVirtualKeyControl)) mask |= kModifierControl;
    if (keyState_.isDown(kVirtualKeyMenu)) mask |= kModifierAlt;
    if (keyState_.isDown(kVirtualKeyShift)) mask |= kModifierShift;
    if (keyState_.isDown(kVirtualKeyLeftWin) || keyState_.isDown(kVirtualKeyRightWin))
        mask |= kModifierWindows;
    return mask;
}

}  // namespace vexo::hotkeys
