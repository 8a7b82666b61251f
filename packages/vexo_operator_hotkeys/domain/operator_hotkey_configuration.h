#pragma once

// The operator's call-control hotkeys as the file "client_hotkeys.json" configures them.
//   - OperatorHotkeyConfiguration validates on construction (also when built in memory) and throws
//     OperatorHotkeyConfigurationFormatException on the first rule broken: the schema version (1 or
//     2; a focused console needs 2), the cooldown (0 to 60000 ms), then windows and macos_debug in
//     turn: the profile's own rules, then each of its bindings, enabled or not (no modifier twice, no
//     chord or action twice in a profile, only the chords the platform supports).
//   - fromFileText() reads a file text strictly: keys in file order (a key given twice keeps its
//     first place and its last value), no unknown key, no null, no default for a required field, and
//     a message naming the place of the first fault ("$.platforms.windows.bindings[1].key must be a
//     string."); "Malformed JSON: " and the decoder's message for a text that is not JSON.
//   - toFileText() writes the JSON form indented by two spaces, keys in their fixed order, and one
//     newline; reading it back gives an equal configuration.
// Immutable values, safe to read from any thread.
//
//     const auto configuration = OperatorHotkeyConfiguration::fromFileText(text);
//     const auto &windows = configuration.profile(OperatorHotkeyPlatform::windows);
//     storage.write(OperatorHotkeyConfiguration::defaults().toFileText());

#include <QString>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "vexo_operator_hotkeys/domain/focused_console_configuration.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration_format_exception.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

class OperatorHotkeyCaptureConfiguration {
public:
    // global: through the desktop host's system-wide keyboard hook; focused: while the window has
    // the keyboard focus.
    OperatorHotkeyCaptureConfiguration(bool global, bool focused) : global_(global), focused_(focused) {}

    bool global() const { return global_; }
    bool focused() const { return focused_; }
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const OperatorHotkeyCaptureConfiguration &,
                           const OperatorHotkeyCaptureConfiguration &) = default;

private:
    bool global_;
    bool focused_;
};

class OperatorHotkeyBinding {
public:
    OperatorHotkeyBinding(OperatorHotkeyAction action, OperatorHotkeyKey key,
                          std::vector<OperatorHotkeyModifier> modifiers, bool enabled);

    OperatorHotkeyAction action() const { return action_; }
    OperatorHotkeyKey key() const { return key_; }
    // In the order given.
    const std::vector<OperatorHotkeyModifier> &modifiers() const { return modifiers_; }
    bool enabled() const { return enabled_; }

    // The key's wire name, ":" and the modifiers' wire names sorted and joined by "+":
    // "numpad_add:", "equal:command+shift".
    QString chord() const;
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const OperatorHotkeyBinding &, const OperatorHotkeyBinding &) = default;

private:
    OperatorHotkeyAction action_;
    OperatorHotkeyKey key_;
    std::vector<OperatorHotkeyModifier> modifiers_;
    bool enabled_;
};

class OperatorHotkeyPlatformProfile {
public:
    OperatorHotkeyPlatformProfile(bool enabled, OperatorHotkeyCaptureConfiguration capture,
                                  OperatorHotkeyActivationGate activationGate,
                                  std::vector<OperatorHotkeyBinding> bindings, bool debugOnly = false);

    bool enabled() const { return enabled_; }
    bool debugOnly() const { return debugOnly_; }
    const OperatorHotkeyCaptureConfiguration &capture() const { return capture_; }
    OperatorHotkeyActivationGate activationGate() const { return activationGate_; }
    // In file order.
    const std::vector<OperatorHotkeyBinding> &bindings() const { return bindings_; }

    // debug_only only when true.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const OperatorHotkeyPlatformProfile &,
                           const OperatorHotkeyPlatformProfile &) = default;

private:
    bool enabled_;
    OperatorHotkeyCaptureConfiguration capture_;
    OperatorHotkeyActivationGate activationGate_;
    std::vector<OperatorHotkeyBinding> bindings_;
    bool debugOnly_;
};

class OperatorHotkeyConfiguration {
public:
    using Platforms = std::map<OperatorHotkeyPlatform, OperatorHotkeyPlatformProfile>;

    OperatorHotkeyConfiguration(qint64 schemaVersion, bool enabled, std::chrono::microseconds cooldown,
                                Platforms platforms,
                                std::optional<FocusedConsoleConfiguration> focusedConsole = {});

    // Version 1, enabled, 400 ms; windows (scroll lock, numpad_add and numpad_subtract) and
    // macos_debug (debug-only, equal with command and shift, minus with command), both capturing
    // globally and in the window; no focused console.
    static OperatorHotkeyConfiguration defaults();
    static OperatorHotkeyConfiguration fromFileText(const QString &text);

    qint64 schemaVersion() const { return schemaVersion_; }
    bool enabled() const { return enabled_; }
    // The least spacing of two accepted presses.
    std::chrono::microseconds cooldown() const { return cooldown_; }
    const Platforms &platforms() const { return platforms_; }
    const std::optional<FocusedConsoleConfiguration> &focusedConsole() const { return focusedConsole_; }
    // Every platform has its profile once constructed.
    const OperatorHotkeyPlatformProfile &profile(OperatorHotkeyPlatform platform) const;

    // The cooldown in whole milliseconds, a fraction dropped.
    nlohmann::ordered_json toJson() const;
    QString toFileText() const;

    friend bool operator==(const OperatorHotkeyConfiguration &,
                           const OperatorHotkeyConfiguration &) = default;

private:
    qint64 schemaVersion_;
    bool enabled_;
    std::chrono::microseconds cooldown_;
    Platforms platforms_;
    std::optional<FocusedConsoleConfiguration> focusedConsole_;
};

}  // namespace vexo
