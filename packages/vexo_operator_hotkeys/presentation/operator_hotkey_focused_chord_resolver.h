#pragma once

// OperatorHotkeyFocusedChordResolver: which action a key pressed inside the window means.
//   - Enabled only when the configuration's master switch, the profile and its in-window capture
//     all are; then every enabled binding adds its chord (the key, whether it needs command, whether
//     it needs shift).
//   - resolve() gives none while disabled, with Control or Alt held, or when the profile is gated by
//     Scroll Lock and it is off; else the action of the chord (key, Meta as command, Shift).
// An immutable value.
//
//     const OperatorHotkeyFocusedChordResolver resolver(configuration.enabled(), profile);
//     resolver.resolve(OperatorHotkeyKey::numpadAdd, {.scrollLockOn = true});   // primaryCallControl

#include <map>
#include <optional>
#include <tuple>

#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

struct OperatorHotkeyHeldKeys {
    bool control = false;
    bool alt = false;
    bool meta = false;
    bool shift = false;
    bool scrollLockOn = false;
};

class OperatorHotkeyFocusedChordResolver {
public:
    struct Chord {
        OperatorHotkeyKey key;
        bool command;
        bool shift;

        friend auto operator<=>(const Chord &, const Chord &) = default;
    };

    OperatorHotkeyFocusedChordResolver(bool enabled, const OperatorHotkeyPlatformProfile &profile);

    bool enabled() const { return enabled_; }
    OperatorHotkeyActivationGate activationGate() const { return activationGate_; }
    const std::map<Chord, OperatorHotkeyAction> &chords() const { return chords_; }

    std::optional<OperatorHotkeyAction> resolve(OperatorHotkeyKey key,
                                                const OperatorHotkeyHeldKeys &held) const;

    friend bool operator==(const OperatorHotkeyFocusedChordResolver &,
                           const OperatorHotkeyFocusedChordResolver &) = default;

private:
    bool enabled_;
    OperatorHotkeyActivationGate activationGate_;
    std::map<Chord, OperatorHotkeyAction> chords_;
};

}  // namespace vexo
