#include "vexo_operator_hotkeys/presentation/operator_hotkey_focused_chord_resolver.h"

#include <algorithm>

namespace vexo {

OperatorHotkeyFocusedChordResolver::OperatorHotkeyFocusedChordResolver(
    bool enabled, const OperatorHotkeyPlatformProfile &profile)
    : enabled_(enabled && profile.enabled() && profile.capture().focused()),
      activationGate_(profile.activationGate()) {
    if (!enabled_) return;
    for (const auto &binding : profile.bindings()) {
        if (!binding.enabled()) continue;
        const auto &modifiers = binding.modifiers();
        const auto has = [&modifiers](OperatorHotkeyModifier modifier) {
            return std::find(modifiers.begin(), modifiers.end(), modifier) != modifiers.end();
        };
        chords_.emplace(
            Chord{binding.key(), has(OperatorHotkeyModifier::command), has(OperatorHotkeyModifier::shift)},
            binding.action());
    }
}

std::optional<OperatorHotkeyAction> OperatorHotkeyFocusedChordResolver::resolve(
    OperatorHotkeyKey key, const OperatorHotkeyHeldKeys &held) const {
    if (!enabled_ || held.control || held.alt) return std::nullopt;
    if (activationGate_ == OperatorHotkeyActivationGate::scrollLock && !held.scrollLockOn)
        return std::nullopt;
    const auto found = chords_.find(Chord{key, held.meta, held.shift});
    if (found == chords_.end()) return std::nullopt;
    return found->second;
}

}  // namespace vexo
