#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/domain/focused_console_enums.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;

// Every value of E, from 0 up to `last`, has a distinct wire name that reads back as that value.
template <class E>
QStringList wireNamesUpTo(E last) {
    QStringList names;
    for (int i = 0; i <= static_cast<int>(last); ++i) {
        const auto value = static_cast<E>(i);
        const QString name = wireName(value);
        EXPECT_FALSE(name.isEmpty()) << i;
        EXPECT_EQ(parseWireName<E>(name), value) << name.toStdString();
        names.append(name);
    }
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    return names;
}

TEST(OperatorHotkeyEnums, EveryValueHasOneWireNameThatReadsBack) {
    EXPECT_EQ(wireNamesUpTo(OperatorHotkeyPlatform::macosDebug),
              (QStringList{u"windows"_s, u"macos_debug"_s}));
    EXPECT_EQ(wireNamesUpTo(OperatorHotkeyKey::minus),
              (QStringList{u"numpad_add"_s, u"numpad_subtract"_s, u"equal"_s, u"minus"_s}));
    EXPECT_EQ(wireNamesUpTo(OperatorHotkeyActivationGate::scrollLock),
              (QStringList{u"none"_s, u"scroll_lock"_s}));
    wireNamesUpTo(OperatorHotkeyAction::toggleSelectedHold);
    wireNamesUpTo(OperatorHotkeyModifier::shift);
    EXPECT_EQ(wireNamesUpTo(OperatorHotkeyDecisionKind::ignore).at(3), u"transfer_held_and_active"_s);
    EXPECT_EQ(wireNamesUpTo(OperatorHotkeyIgnoreReason::unstableHoldState).at(1), u"spy_call_only"_s);
    wireNamesUpTo(OperatorHotkeyCallPhase::terminating);
    wireNamesUpTo(OperatorHotkeyHoldState::remoteHeld);

    EXPECT_EQ(wireNamesUpTo(FocusedConsoleMode::callSlotControl),
              (QStringList{u"normal"_s, u"dial_input"_s, u"in_call_dtmf"_s, u"call_slot_control"_s}));
    EXPECT_EQ(wireNamesUpTo(FocusedConsoleBindingAction::routeSymbol).size(), 19);
    const QStringList keys = wireNamesUpTo(FocusedConsoleKey::numpadMultiply);
    EXPECT_EQ(keys.size(), 62);
    EXPECT_EQ(keys.mid(8, 3), (QStringList{u"f9"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(keys.mid(34, 5),
              (QStringList{u"z"_s, u"escape"_s, u"enter"_s, u"numpad_enter"_s, u"digit_0"_s}));
    EXPECT_EQ(keys.mid(57, 2), (QStringList{u"numpad_9"_s, u"equal"_s}));
    wireNamesUpTo(FocusedConsoleModifier::meta);
}

TEST(OperatorHotkeyEnums, ANameOfNoValueReadsAsNone) {
    EXPECT_EQ(parseWireName<OperatorHotkeyPlatform>(u"Windows"_s), std::nullopt);
    EXPECT_EQ(parseWireName<OperatorHotkeyPlatform>(u"macosDebug"_s), std::nullopt);
    EXPECT_EQ(parseWireName<FocusedConsoleKey>(u"key_a"_s), std::nullopt);
    EXPECT_EQ(parseWireName<FocusedConsoleKey>(u""_s), std::nullopt);
}

TEST(FocusedConsoleModifier, IsOneBitOfTheChordMaskInItsOrder) {
    EXPECT_EQ(modifierBit(FocusedConsoleModifier::control), 1);
    EXPECT_EQ(modifierBit(FocusedConsoleModifier::shift), 2);
    EXPECT_EQ(modifierBit(FocusedConsoleModifier::alt), 4);
    EXPECT_EQ(modifierBit(FocusedConsoleModifier::meta), 8);
}

}  // namespace
}  // namespace vexo
