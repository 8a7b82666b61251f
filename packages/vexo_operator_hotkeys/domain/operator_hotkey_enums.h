#pragma once

// The enumerations of the operator hotkeys. Each value has a wire name, the only form in which it
// reaches the hotkey file, the host's hotkey channel and diagnostics; one table per enumeration
// gives both directions, and a name that is no value's (case included) gives none.
//
//     wireName(OperatorHotkeyKey::numpadAdd);                          // "numpad_add"
//     parseWireName<OperatorHotkeyPlatform>(u"macos_debug"_s);         // OperatorHotkeyPlatform::macosDebug
//     parseWireName<OperatorHotkeyAction>(u"Primary_Call_Control"_s);  // none
//
// Pure functions, safe from any thread.

#include <QString>
#include <optional>

namespace vexo {

enum class OperatorHotkeyPlatform { windows, macosDebug };
enum class OperatorHotkeyAction { primaryCallControl, toggleSelectedHold };
enum class OperatorHotkeyKey { numpadAdd, numpadSubtract, equal, minus };
enum class OperatorHotkeyModifier { command, shift };
enum class OperatorHotkeyActivationGate { none, scrollLock };

enum class OperatorHotkeyDecisionKind {
    answer,
    hangup,
    toggleHold,
    transferHeldAndActive,
    finishPostProcessing,
    ignore
};
enum class OperatorHotkeyIgnoreReason {
    controlsRestricted,
    spyCallOnly,
    nothingToControl,
    ambiguousCalls,
    capabilityUnavailable,
    unstableHoldState
};
enum class OperatorHotkeyCallPhase { incoming, dialing, established, terminating };
enum class OperatorHotkeyHoldState { none, active, held, transitioning, remoteHeld };

QString wireName(OperatorHotkeyPlatform platform);
QString wireName(OperatorHotkeyAction action);
QString wireName(OperatorHotkeyKey key);
QString wireName(OperatorHotkeyModifier modifier);
QString wireName(OperatorHotkeyActivationGate gate);
QString wireName(OperatorHotkeyDecisionKind kind);
QString wireName(OperatorHotkeyIgnoreReason reason);
QString wireName(OperatorHotkeyCallPhase phase);
QString wireName(OperatorHotkeyHoldState state);

template <class E>
std::optional<E> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyPlatform> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyAction> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyKey> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyModifier> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyActivationGate> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyDecisionKind> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyIgnoreReason> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyCallPhase> parseWireName(const QString &name);
template <>
std::optional<OperatorHotkeyHoldState> parseWireName(const QString &name);

}  // namespace vexo
