#include "vexo_operator_hotkeys/domain/focused_console_enums.h"

#include "vexo_operator_hotkeys/domain/wire_name_table.h"

namespace vexo {

namespace {

using detail::valueIn;
using detail::wireNameIn;
using detail::WireNameTable;

constexpr WireNameTable<FocusedConsoleMode, 4> modes{{
    {FocusedConsoleMode::normal, u"normal"},
    {FocusedConsoleMode::dialInput, u"dial_input"},
    {FocusedConsoleMode::inCallDtmf, u"in_call_dtmf"},
    {FocusedConsoleMode::callSlotControl, u"call_slot_control"},
}};
constexpr WireNameTable<FocusedConsoleModifier, 4> modifiers{{
    {FocusedConsoleModifier::control, u"control"},
    {FocusedConsoleModifier::shift, u"shift"},
    {FocusedConsoleModifier::alt, u"alt"},
    {FocusedConsoleModifier::meta, u"meta"},
}};
constexpr WireNameTable<FocusedConsoleBindingAction, 19> actions{{
    {FocusedConsoleBindingAction::goOnline, u"go_online"},
    {FocusedConsoleBindingAction::goOffline, u"go_offline"},
    {FocusedConsoleBindingAction::focusDialInput, u"focus_dial_input"},
    {FocusedConsoleBindingAction::answerCall, u"answer_call"},
    {FocusedConsoleBindingAction::declineIncoming, u"decline_incoming"},
    {FocusedConsoleBindingAction::hangupActiveCall, u"hangup_active_call"},
    {FocusedConsoleBindingAction::toggleDialInput, u"toggle_dial_input"},
    {FocusedConsoleBindingAction::rejectOrHangupSelected, u"reject_or_hangup_selected"},
    {FocusedConsoleBindingAction::startConsultation, u"start_consultation"},
    {FocusedConsoleBindingAction::completeAttendedTransfer, u"complete_attended_transfer"},
    {FocusedConsoleBindingAction::toggleMicrophone, u"toggle_microphone"},
    {FocusedConsoleBindingAction::toggleCallSlotControl, u"toggle_call_slot_control"},
    {FocusedConsoleBindingAction::toggleInCallDtmf, u"toggle_in_call_dtmf"},
    {FocusedConsoleBindingAction::leaveMode, u"leave_mode"},
    {FocusedConsoleBindingAction::primaryCallControl, u"primary_call_control"},
    {FocusedConsoleBindingAction::submitDial, u"submit_dial"},
    {FocusedConsoleBindingAction::toggleSelectedHold, u"toggle_selected_hold"},
    {FocusedConsoleBindingAction::toggleHoldBySlot, u"toggle_hold_by_slot"},
    {FocusedConsoleBindingAction::routeSymbol, u"route_symbol"},
}};
constexpr WireNameTable<FocusedConsoleKey, 62> keys{{
    {FocusedConsoleKey::f1, u"f1"},
    {FocusedConsoleKey::f2, u"f2"},
    {FocusedConsoleKey::f3, u"f3"},
    {FocusedConsoleKey::f4, u"f4"},
    {FocusedConsoleKey::f5, u"f5"},
    {FocusedConsoleKey::f6, u"f6"},
    {FocusedConsoleKey::f7, u"f7"},
    {FocusedConsoleKey::f8, u"f8"},
    {FocusedConsoleKey::f9, u"f9"},
    {FocusedConsoleKey::keyA, u"a"},
    {FocusedConsoleKey::keyB, u"b"},
    {FocusedConsoleKey::keyC, u"c"},
    {FocusedConsoleKey::keyD, u"d"},
    {FocusedConsoleKey::keyE, u"e"},
    {FocusedConsoleKey::keyF, u"f"},
    {FocusedConsoleKey::keyG, u"g"},
    {FocusedConsoleKey::keyH, u"h"},
    {FocusedConsoleKey::keyI, u"i"},
    {FocusedConsoleKey::keyJ, u"j"},
    {FocusedConsoleKey::keyK, u"k"},
    {FocusedConsoleKey::keyL, u"l"},
    {FocusedConsoleKey::keyM, u"m"},
    {FocusedConsoleKey::keyN, u"n"},
    {FocusedConsoleKey::keyO, u"o"},
    {FocusedConsoleKey::keyP, u"p"},
    {FocusedConsoleKey::keyQ, u"q"},
    {FocusedConsoleKey::keyR, u"r"},
    {FocusedConsoleKey::keyS, u"s"},
    {FocusedConsoleKey::keyT, u"t"},
    {FocusedConsoleKey::keyU, u"u"},
    {FocusedConsoleKey::keyV, u"v"},
    {FocusedConsoleKey::keyW, u"w"},
    {FocusedConsoleKey::keyX, u"x"},
    {FocusedConsoleKey::keyY, u"y"},
    {FocusedConsoleKey::keyZ, u"z"},
    {FocusedConsoleKey::escape, u"escape"},
    {FocusedConsoleKey::enter, u"enter"},
    {FocusedConsoleKey::numpadEnter, u"numpad_enter"},
    {FocusedConsoleKey::digit0, u"digit_0"},
    {FocusedConsoleKey::digit1, u"digit_1"},
    {FocusedConsoleKey::digit2, u"digit_2"},
    {FocusedConsoleKey::digit3, u"digit_3"},
    {FocusedConsoleKey::digit4, u"digit_4"},
    {FocusedConsoleKey::digit5, u"digit_5"},
    {FocusedConsoleKey::digit6, u"digit_6"},
    {FocusedConsoleKey::digit7, u"digit_7"},
    {FocusedConsoleKey::digit8, u"digit_8"},
    {FocusedConsoleKey::digit9, u"digit_9"},
    {FocusedConsoleKey::numpad0, u"numpad_0"},
    {FocusedConsoleKey::numpad1, u"numpad_1"},
    {FocusedConsoleKey::numpad2, u"numpad_2"},
    {FocusedConsoleKey::numpad3, u"numpad_3"},
    {FocusedConsoleKey::numpad4, u"numpad_4"},
    {FocusedConsoleKey::numpad5, u"numpad_5"},
    {FocusedConsoleKey::numpad6, u"numpad_6"},
    {FocusedConsoleKey::numpad7, u"numpad_7"},
    {FocusedConsoleKey::numpad8, u"numpad_8"},
    {FocusedConsoleKey::numpad9, u"numpad_9"},
    {FocusedConsoleKey::equal, u"equal"},
    {FocusedConsoleKey::numpadAdd, u"numpad_add"},
    {FocusedConsoleKey::numpadSubtract, u"numpad_subtract"},
    {FocusedConsoleKey::numpadMultiply, u"numpad_multiply"},
}};

}  // namespace

QString wireName(FocusedConsoleMode mode) {
    return wireNameIn(modes, mode);
}
QString wireName(FocusedConsoleModifier modifier) {
    return wireNameIn(modifiers, modifier);
}
QString wireName(FocusedConsoleBindingAction action) {
    return wireNameIn(actions, action);
}
QString wireName(FocusedConsoleKey key) {
    return wireNameIn(keys, key);
}

int modifierBit(FocusedConsoleModifier modifier) {
    return 1 << static_cast<int>(modifier);
}

template <>
std::optional<FocusedConsoleMode> parseWireName(const QString &name) {
    return valueIn(modes, name);
}
template <>
std::optional<FocusedConsoleModifier> parseWireName(const QString &name) {
    return valueIn(modifiers, name);
}
template <>
std::optional<FocusedConsoleBindingAction> parseWireName(const QString &name) {
    return valueIn(actions, name);
}
template <>
std::optional<FocusedConsoleKey> parseWireName(const QString &name) {
    return valueIn(keys, name);
}

}  // namespace vexo
