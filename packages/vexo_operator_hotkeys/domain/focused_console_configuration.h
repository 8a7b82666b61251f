#pragma once

// The focused-console section of the hotkey file: in-window bindings by console mode. The section
// is read, validated and written back; nothing in the running system acts on it.
//   - FocusedConsoleConfiguration validates on construction and throws
//     OperatorHotkeyConfigurationFormatException on the first rule broken: the destructive cooldown
//     (0 to 60000 ms) first, then each binding in order (its modes, its modifiers, its payload, its
//     chords, which disabled bindings count for too).
//   - readFocusedConsoleConfiguration reads the section's JSON object at "$.focused_console": the
//     structure of every binding first, then the values, then the rules above. A key written
//     "key_" and one character stands for that character, and is written back without the prefix.
//   - toJson() gives the written form in its fixed key order, symbol and slot only when present.
// Immutable values, safe to read from any thread.
//
//     FocusedConsoleConfiguration section(true, std::chrono::milliseconds(500),
//         {FocusedConsoleBinding(FocusedConsoleBindingAction::routeSymbol, FocusedConsoleKey::digit1,
//                                {FocusedConsoleMode::dialInput}, {}, true, {.symbol = u"1"_s})});

#include <QString>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "vexo_operator_hotkeys/domain/focused_console_enums.h"

namespace vexo {

// What a binding carries beside its chord: a symbol for routeSymbol, a slot for toggleHoldBySlot.
struct FocusedConsoleBindingPayload {
    std::optional<QString> symbol = {};
    std::optional<qint64> slot = {};

    friend bool operator==(const FocusedConsoleBindingPayload &,
                           const FocusedConsoleBindingPayload &) = default;
};

class FocusedConsoleBinding {
public:
    FocusedConsoleBinding(FocusedConsoleBindingAction action, FocusedConsoleKey key,
                          std::vector<FocusedConsoleMode> modes,
                          std::vector<FocusedConsoleModifier> modifiers, bool enabled,
                          FocusedConsoleBindingPayload payload = {});

    FocusedConsoleBindingAction action() const { return action_; }
    FocusedConsoleKey key() const { return key_; }
    const std::vector<FocusedConsoleMode> &modes() const { return modes_; }
    const std::vector<FocusedConsoleModifier> &modifiers() const { return modifiers_; }
    const std::optional<QString> &symbol() const { return payload_.symbol; }
    const std::optional<qint64> &slot() const { return payload_.slot; }
    bool enabled() const { return enabled_; }

    // The sum of the modifiers' bits.
    int modifierMask() const;
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const FocusedConsoleBinding &, const FocusedConsoleBinding &) = default;

private:
    FocusedConsoleBindingAction action_;
    FocusedConsoleKey key_;
    std::vector<FocusedConsoleMode> modes_;
    std::vector<FocusedConsoleModifier> modifiers_;
    bool enabled_;
    FocusedConsoleBindingPayload payload_;
};

class FocusedConsoleConfiguration {
public:
    FocusedConsoleConfiguration(bool enabled, std::chrono::microseconds destructiveCooldown,
                                std::vector<FocusedConsoleBinding> bindings);

    bool enabled() const { return enabled_; }
    std::chrono::microseconds destructiveCooldown() const { return destructiveCooldown_; }
    const std::vector<FocusedConsoleBinding> &bindings() const { return bindings_; }

    nlohmann::ordered_json toJson() const;

    friend bool operator==(const FocusedConsoleConfiguration &,
                           const FocusedConsoleConfiguration &) = default;

private:
    bool enabled_;
    std::chrono::microseconds destructiveCooldown_;
    std::vector<FocusedConsoleBinding> bindings_;
};

// The section at "$.focused_console" of a decoded hotkey file.
FocusedConsoleConfiguration readFocusedConsoleConfiguration(const nlohmann::ordered_json &section);

}  // namespace vexo
