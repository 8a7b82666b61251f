#include "runner/hotkeys/core/hotkey_bindings.h"

#include <gtest/gtest.h>

namespace vexo::hotkeys {
namespace {

HotkeyBindingRequest binding(std::string action, std::string key, bool enabled = true,
                             std::vector<std::string> modifiers = {}) {
    return {std::move(action), std::move(key), std::move(modifiers), enabled};
}

const HotkeyBindingRequest plus = binding("primary_call_control", "numpad_add");
const HotkeyBindingRequest minus = binding("toggle_selected_hold", "numpad_subtract");

TEST(ValidateBindings, AcceptsOrRejectsTheListWhole) {
    struct Case {
        const char *name;
        std::vector<HotkeyBindingRequest> bindings;
        std::optional<std::vector<ResolvedHotkeyBinding>> expected;
    };
    const ResolvedHotkeyBinding resolvedPlus{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0};
    const ResolvedHotkeyBinding resolvedMinus{"toggle_selected_hold", HotkeyKeyIndex::numpadSubtract, 0};
    const std::vector<Case> cases{
        {"both keys", {plus, minus}, std::vector{resolvedPlus, resolvedMinus}},
        {"order kept", {minus, plus}, std::vector{resolvedMinus, resolvedPlus}},
        {"only plus", {plus}, std::vector{resolvedPlus}},
        {"actions on either key",
         {binding("primary_call_control", "numpad_subtract")},
         std::vector{ResolvedHotkeyBinding{"primary_call_control", HotkeyKeyIndex::numpadSubtract, 0}}},
        {"a disabled binding is left out",
         {binding("primary_call_control", "numpad_add", false), minus},
         std::vector{resolvedMinus}},
        {"all disabled",
         {binding("primary_call_control", "numpad_add", false)},
         std::vector<ResolvedHotkeyBinding>{}},
        {"empty list", {}, std::vector<ResolvedHotkeyBinding>{}},
        {"unknown action", {plus, binding("mute", "numpad_subtract")}, std::nullopt},
        {"action names are exact", {binding("Primary_call_control", "numpad_add")}, std::nullopt},
        {"unknown key", {binding("primary_call_control", "numpad_multiply")}, std::nullopt},
        {"a modifier", {binding("primary_call_control", "numpad_add", true, {"ctrl"})}, std::nullopt},
        {"an empty modifier name", {binding("primary_call_control", "numpad_add", true, {""})}, std::nullopt},
        {"a modifier on a disabled binding",
         {binding("primary_call_control", "numpad_add", false, {"alt"})},
         std::nullopt},
        {"one action twice", {plus, binding("primary_call_control", "numpad_subtract")}, std::nullopt},
        {"one key twice", {plus, binding("toggle_selected_hold", "numpad_add")}, std::nullopt},
        {"a disabled binding reserves its action",
         {binding("primary_call_control", "numpad_add", false),
          binding("primary_call_control", "numpad_subtract")},
         std::nullopt},
        {"a disabled binding reserves its key",
         {binding("primary_call_control", "numpad_add", false),
          binding("toggle_selected_hold", "numpad_add")},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateBindings(c.bindings), c.expected);
    }
}

TEST(ActivateBindings, NumbersTheBindingsFromANonZeroBaseAndGivesTheirVirtualKeys) {
    const auto active = activateBindings(*validateBindings({minus, plus}));
    ASSERT_EQ(active.size(), 2u);
    EXPECT_NE(kFirstHotkeyBindingId, 0u);
    EXPECT_EQ(active[0], (ActiveHotkeyBinding{kFirstHotkeyBindingId, "toggle_selected_hold",
                                              HotkeyKeyIndex::numpadSubtract, 0, 109}));
    EXPECT_EQ(active[1], (ActiveHotkeyBinding{kFirstHotkeyBindingId + 1, "primary_call_control",
                                              HotkeyKeyIndex::numpadAdd, 0, 107}));
}

TEST(HotkeyKeyIndex, NamesAndIndexesMatch) {
    EXPECT_EQ(static_cast<int>(*hotkeyKeyIndexNamed("numpad_add")), 0);
    EXPECT_EQ(static_cast<int>(*hotkeyKeyIndexNamed("numpad_subtract")), 1);
    EXPECT_FALSE(hotkeyKeyIndexNamed("NUMPAD_ADD"));
    EXPECT_STREQ(wireName(HotkeyKeyIndex::numpadSubtract), "numpad_subtract");
}

}  // namespace
}  // namespace vexo::hotkeys
