#pragma once

// The enumerations of the focused-console section of the hotkey file, each with the wire name the
// file carries; one table per enumeration gives both directions. A modifier is also one bit of a
// chord's mask (control 1, shift 2, alt 4, meta 8).
//
//     wireName(FocusedConsoleKey::numpadEnter);                   // "numpad_enter"
//     parseWireName<FocusedConsoleMode>(u"dial_input"_s);         // FocusedConsoleMode::dialInput
//     modifierBit(FocusedConsoleModifier::alt);                   // 4
//
// Pure functions, safe from any thread.

#include <QString>
#include <optional>

#include "vexo_operator_hotkeys/domain/operator_hotkey_enums.h"

namespace vexo {

enum class FocusedConsoleMode { normal, dialInput, inCallDtmf, callSlotControl };
enum class FocusedConsoleModifier { control, shift, alt, meta };
enum class FocusedConsoleBindingAction {
    goOnline,
    goOffline,
    focusDialInput,
    answerCall,
    declineIncoming,
    hangupActiveCall,
    toggleDialInput,
    rejectOrHangupSelected,
    startConsultation,
    completeAttendedTransfer,
    toggleMicrophone,
    toggleCallSlotControl,
    toggleInCallDtmf,
    leaveMode,
    primaryCallControl,
    submitDial,
    toggleSelectedHold,
    toggleHoldBySlot,
    routeSymbol
};
enum class FocusedConsoleKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    keyA,
    keyB,
    keyC,
    keyD,
    keyE,
    keyF,
    keyG,
    keyH,
    keyI,
    keyJ,
    keyK,
    keyL,
    keyM,
    keyN,
    keyO,
    keyP,
    keyQ,
    keyR,
    keyS,
    keyT,
    keyU,
    keyV,
    keyW,
    keyX,
    keyY,
    keyZ,
    escape,
    enter,
    numpadEnter,
    digit0,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    numpad0,
    numpad1,
    numpad2,
    numpad3,
    numpad4,
    numpad5,
    numpad6,
    numpad7,
    numpad8,
    numpad9,
    equal,
    numpadAdd,
    numpadSubtract,
    numpadMultiply
};

QString wireName(FocusedConsoleMode mode);
QString wireName(FocusedConsoleModifier modifier);
QString wireName(FocusedConsoleBindingAction action);
QString wireName(FocusedConsoleKey key);

// 1 << the modifier's position among the values.
int modifierBit(FocusedConsoleModifier modifier);

template <>
std::optional<FocusedConsoleMode> parseWireName(const QString &name);
template <>
std::optional<FocusedConsoleModifier> parseWireName(const QString &name);
template <>
std::optional<FocusedConsoleBindingAction> parseWireName(const QString &name);
template <>
std::optional<FocusedConsoleKey> parseWireName(const QString &name);

}  // namespace vexo
