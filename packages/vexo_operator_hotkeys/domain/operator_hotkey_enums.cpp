#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

#include "vexo_operator_hotkeys/domain/wire_name_table.h"

namespace vexo {

namespace {

using detail::valueIn;
using detail::wireNameIn;
using detail::WireNameTable;

constexpr WireNameTable<OperatorHotkeyPlatform, 2> platforms{{
    {OperatorHotkeyPlatform::windows, u"windows"},
    {OperatorHotkeyPlatform::macosDebug, u"macos_debug"},
}};
constexpr WireNameTable<OperatorHotkeyAction, 2> actions{{
    {OperatorHotkeyAction::primaryCallControl, u"primary_call_control"},
    {OperatorHotkeyAction::toggleSelectedHold, u"toggle_selected_hold"},
}};
constexpr WireNameTable<OperatorHotkeyKey, 4> keys{{
    {OperatorHotkeyKey::numpadAdd, u"numpad_add"},
    {OperatorHotkeyKey::numpadSubtract, u"numpad_subtract"},
    {OperatorHotkeyKey::equal, u"equal"},
    {OperatorHotkeyKey::minus, u"minus"},
}};
constexpr WireNameTable<OperatorHotkeyModifier, 2> modifiers{{
    {OperatorHotkeyModifier::command, u"command"},
    {OperatorHotkeyModifier::shift, u"shift"},
}};
constexpr WireNameTable<OperatorHotkeyActivationGate, 2> gates{{
    {OperatorHotkeyActivationGate::none, u"none"},
    {OperatorHotkeyActivationGate::scrollLock, u"scroll_lock"},
}};
constexpr WireNameTable<OperatorHotkeyDecisionKind, 6> decisionKinds{{
    {OperatorHotkeyDecisionKind::answer, u"answer"},
    {OperatorHotkeyDecisionKind::hangup, u"hangup"},
    {OperatorHotkeyDecisionKind::toggleHold, u"toggle_hold"},
    {OperatorHotkeyDecisionKind::transferHeldAndActive, u"transfer_held_and_active"},
    {OperatorHotkeyDecisionKind::finishPostProcessing, u"finish_post_processing"},
    {OperatorHotkeyDecisionKind::ignore, u"ignore"},
}};
constexpr WireNameTable<OperatorHotkeyIgnoreReason, 6> ignoreReasons{{
    {OperatorHotkeyIgnoreReason::controlsRestricted, u"controls_restricted"},
    {OperatorHotkeyIgnoreReason::spyCallOnly, u"spy_call_only"},
    {OperatorHotkeyIgnoreReason::nothingToControl, u"nothing_to_control"},
    {OperatorHotkeyIgnoreReason::ambiguousCalls, u"ambiguous_calls"},
    {OperatorHotkeyIgnoreReason::capabilityUnavailable, u"capability_unavailable"},
    {OperatorHotkeyIgnoreReason::unstableHoldState, u"unstable_hold_state"},
}};
constexpr WireNameTable<OperatorHotkeyCallPhase, 4> callPhases{{
    {OperatorHotkeyCallPhase::incoming, u"incoming"},
    {OperatorHotkeyCallPhase::dialing, u"dialing"},
    {OperatorHotkeyCallPhase::established, u"established"},
    {OperatorHotkeyCallPhase::terminating, u"terminating"},
}};
constexpr WireNameTable<OperatorHotkeyHoldState, 5> holdStates{{
    {OperatorHotkeyHoldState::none, u"none"},
    {OperatorHotkeyHoldState::active, u"active"},
    {OperatorHotkeyHoldState::held, u"held"},
    {OperatorHotkeyHoldState::transitioning, u"transitioning"},
    {OperatorHotkeyHoldState::remoteHeld, u"remote_held"},
}};

}  // namespace

QString wireName(OperatorHotkeyPlatform platform) {
    return wireNameIn(platforms, platform);
}
QString wireName(OperatorHotkeyAction action) {
    return wireNameIn(actions, action);
}
QString wireName(OperatorHotkeyKey key) {
    return wireNameIn(keys, key);
}
QString wireName(OperatorHotkeyModifier modifier) {
    return wireNameIn(modifiers, modifier);
}
QString wireName(OperatorHotkeyActivationGate gate) {
    return wireNameIn(gates, gate);
}
QString wireName(OperatorHotkeyDecisionKind kind) {
    return wireNameIn(decisionKinds, kind);
}
QString wireName(OperatorHotkeyIgnoreReason reason) {
    return wireNameIn(ignoreReasons, reason);
}
QString wireName(OperatorHotkeyCallPhase phase) {
    return wireNameIn(callPhases, phase);
}
QString wireName(OperatorHotkeyHoldState state) {
    return wireNameIn(holdStates, state);
}

template <>
std::optional<OperatorHotkeyPlatform> parseWireName(const QString &name) {
    return valueIn(platforms, name);
}
template <>
std::optional<OperatorHotkeyAction> parseWireName(const QString &name) {
    return valueIn(actions, name);
}
template <>
std::optional<OperatorHotkeyKey> parseWireName(const QString &name) {
    return valueIn(keys, name);
}
template <>
std::optional<OperatorHotkeyModifier> parseWireName(const QString &name) {
    return valueIn(modifiers, name);
}
template <>
std::optional<OperatorHotkeyActivationGate> parseWireName(const QString &name) {
    return valueIn(gates, name);
}
template <>
std::optional<OperatorHotkeyDecisionKind> parseWireName(const QString &name) {
    return valueIn(decisionKinds, name);
}
template <>
std::optional<OperatorHotkeyIgnoreReason> parseWireName(const QString &name) {
    return valueIn(ignoreReasons, name);
}
template <>
std::optional<OperatorHotkeyCallPhase> parseWireName(const QString &name) {
    return valueIn(callPhases, name);
}
template <>
std::optional<OperatorHotkeyHoldState> parseWireName(const QString &name) {
    return valueIn(holdStates, name);
}

}  // namespace vexo
