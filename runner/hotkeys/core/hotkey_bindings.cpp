#include "runner/hotkeys/core/hotkey_bindings.h"

#include <algorithm>
#include <array>

namespace vexo::hotkeys {

namespace {

struct KeyEntry {
    HotkeyKeyIndex index;
    const char *name;
    std::uint32_t virtualKey;
};

constexpr std::array<KeyEntry, 2> kKeys{{
    {HotkeyKeyIndex::numpadAdd, "numpad_add", kVirtualKeyAdd},
    {HotkeyKeyIndex::numpadSubtract, "numpad_subtract", kVirtualKeySubtract},
}};

const KeyEntry &entryOf(HotkeyKeyIndex key) {
    return kKeys[static_cast<std::size_t>(key)];
}

bool isKnownAction(const std::string &action) {
    return action == kPrimaryCallControlAction || action == kToggleSelectedHoldAction;
}

}  // namespace

std::optional<HotkeyKeyIndex> hotkeyKeyIndexNamed(const std::string &name) {
    for (const KeyEntry &entry : kKeys) {
        if (name == entry.name) return entry.index;
    }
    return std::nullopt;
}

const char *wireName(HotkeyKeyIndex key) {
    return entryOf(key).name;
}

std::uint32_t virtualKeyOf(HotkeyKeyIndex key) {
    return entryOf(key).virtualKey;
}

std::optional<std::vector<ResolvedHotkeyBinding>> validateBindings(
    const std::vector<HotkeyBindingRequest> &bindings) {
    std::vector<ResolvedHotkeyBinding> resolved;
    std::vector<const std::string *> actionsSeen;
    std::vector<HotkeyKeyIndex> keysSeen;
    for (const HotkeyBindingRequest &binding : bindings) {
        if (!isKnownAction(binding.action)) return std::nullopt;
        const auto key = hotkeyKeyIndexNamed(binding.key);
        if (!key) return std::nullopt;
        if (!binding.modifiers.empty()) return std::nullopt;
        const bool actionTaken =
            std::any_of(actionsSeen.begin(), actionsSeen.end(),
                        [&](const std::string *seen) { return *seen == binding.action; });
        if (actionTaken) return std::nullopt;
        if (std::find(keysSeen.begin(), keysSeen.end(), *key) != keysSeen.end()) return std::nullopt;
        actionsSeen.push_back(&binding.action);
        keysSeen.push_back(*key);
        if (binding.enabled) resolved.push_back({binding.action, *key, 0});
    }
    return resolved;
}

std::vector<ActiveHotkeyBinding> activateBindings(const std::vector<ResolvedHotkeyBinding> &resolved) {
    std::vector<ActiveHotkeyBinding> active;
    active.reserve(resolved.size());
    std::uint32_t id = kFirstHotkeyBindingId;
    for (const ResolvedHotkeyBinding &binding : resolved) {
        active.push_back(
            {id++, binding.action, binding.keyIndex, binding.modifierMask, virtualKeyOf(binding.keyIndex)});
    }
    return active;
}

}  // namespace vexo::hotkeys
