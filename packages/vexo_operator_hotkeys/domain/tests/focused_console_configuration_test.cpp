#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/tests/hotkey_file_texts.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::focusedConsoleText;
using testing::Json;
using testing::readerMessage;

Json section(Json bindings, Json cooldown = 0) {
    return Json{{"enabled", true},
                {"destructive_cooldown_ms", std::move(cooldown)},
                {"bindings", std::move(bindings)}};
}

Json binding(const char *action, const char *key, Json modes, Json modifiers = Json::array()) {
    return Json{{"action", action},
                {"key", key},
                {"modes", std::move(modes)},
                {"modifiers", std::move(modifiers)},
                {"enabled", true}};
}

Json with(Json object, const char *key, Json value) {
    object[key] = std::move(value);
    return object;
}

TEST(FocusedConsoleConfiguration, ReaderRefusesTheFirstFaultWithItsMessage) {
    const Json route = binding("route_symbol", "digit_1", {"dial_input"});
    const Json slot = binding("toggle_hold_by_slot", "f1", {"call_slot_control"});
    const Json shiftControlA = binding("focus_dial_input", "a", {"dial_input"}, {"shift", "control"});
    struct Case {
        const char *name;
        Json section;
        const char *message;  // "" when the section is accepted
    };
    const Case cases[] = {
        {"an empty section", section(Json::array()), ""},
        {"a section that is no object", Json::array(), "$.focused_console must be an object."},
        {"an unknown section key", with(section(Json::array()), "x", 1),
         "Unknown field at $.focused_console: x."},
        {"bindings null", section(nullptr), "$.focused_console.bindings must be an array."},
        {"cooldown as text", section(Json::array(), "0"),
         "$.focused_console.destructive_cooldown_ms must be an int."},
        {"cooldown 60001", section(Json::array(), 60001),
         "focused_console.destructive_cooldown_ms must be between 0 and 60000."},
        {"cooldown 60000", section(Json::array(), 60000), ""},
        {"no modes", section({binding("go_online", "f1", Json::array())}),
         "focused_console binding modes must be non-empty and unique."},
        {"normal twice", section({binding("go_online", "f1", {"normal", "normal"})}),
         "focused_console binding modes must be non-empty and unique."},
        {"a modifier twice", section({binding("go_online", "f1", {"normal"}, {"alt", "alt"})}),
         "focused_console binding modifiers must be unique."},
        {"route + in dial_input and in_call_dtmf",
         section(
             {with(binding("route_symbol", "numpad_add", {"dial_input", "in_call_dtmf"}), "symbol", "+")}),
         "focused_console symbol + is invalid in in_call_dtmf."},
        {"route 1 in dial_input", section({with(route, "symbol", "1")}), ""},
        {"route 1 in normal", section({with(with(route, "modes", {"normal"}), "symbol", "1")}),
         "focused_console symbol 1 is invalid in normal."},
        {"route 0 in call_slot_control",
         section({with(with(route, "modes", {"call_slot_control"}), "symbol", "0")}),
         "focused_console symbol 0 is invalid in call_slot_control."},
        {"route # in dial_input and in_call_dtmf",
         section({with(with(route, "modes", {"dial_input", "in_call_dtmf"}), "symbol", "#")}), ""},
        {"route 10", section({with(route, "symbol", "10")}),
         "focused_console route_symbol requires one of 0-9,+,*,#."},
        {"route without a symbol", section({route}),
         "focused_console route_symbol requires one of 0-9,+,*,#."},
        {"route with a null symbol", section({with(route, "symbol", nullptr)}),
         "focused_console route_symbol requires one of 0-9,+,*,#."},
        {"route with a slot too", section({with(with(route, "symbol", "1"), "slot", 1)}),
         "focused_console route_symbol requires one of 0-9,+,*,#."},
        {"slot 1", section({with(slot, "slot", 1)}), ""},
        {"slot 9", section({with(slot, "slot", 9)}), ""},
        {"slot 0", section({with(slot, "slot", 0)}),
         "focused_console toggle_hold_by_slot requires slot from 1 to 9."},
        {"slot 10", section({with(slot, "slot", 10)}),
         "focused_console toggle_hold_by_slot requires slot from 1 to 9."},
        {"slot with a symbol", section({with(with(slot, "slot", 1), "symbol", "1")}),
         "focused_console toggle_hold_by_slot requires slot from 1 to 9."},
        {"slot 1.5", section({with(slot, "slot", 1.5)}),
         "$.focused_console.bindings[0].slot must be an integer."},
        {"symbol as a number", section({with(route, "symbol", 1)}),
         "$.focused_console.bindings[0].symbol must be a string."},
        {"answer_call with a slot", section({with(binding("answer_call", "enter", {"normal"}), "slot", 1)}),
         "focused_console payload is allowed only for route_symbol or toggle_hold_by_slot."},
        {"shift+control on a twice in dial_input",
         section({shiftControlA, with(shiftControlA, "action", "go_online")}),
         "Duplicate focused_console chord: dial_input:a:3."},
        {"the same chord counted over a disabled binding",
         section(
             {with(shiftControlA, "enabled", false), with(shiftControlA, "modes", {"normal", "dial_input"})}),
         "Duplicate focused_console chord: dial_input:a:3."},
        {"the same chord in different modes",
         section({shiftControlA, with(shiftControlA, "modes", {"normal"})}), ""},
        {"key_a", section({binding("go_online", "key_a", {"normal"})}), ""},
        {"key_ab", section({binding("go_online", "key_ab", {"normal"})}),
         "Unknown focused_console key at $.focused_console.bindings[0]: key_ab."},
        {"key_escape", section({binding("go_online", "key_escape", {"normal"})}),
         "Unknown focused_console key at $.focused_console.bindings[0]: key_escape."},
        {"key_", section({binding("go_online", "key_", {"normal"})}),
         "Unknown focused_console key at $.focused_console.bindings[0]: key_."},
        {"an unknown action", section({binding("dance", "f1", {"normal"})}),
         "Unknown focused_console action at $.focused_console.bindings[0]: dance."},
        {"an unknown mode", section({binding("go_online", "f1", {"normal", "idle"})}),
         "Unknown focused_console mode at $.focused_console.bindings[0]: idle."},
        {"an unknown modifier", section({binding("go_online", "f1", {"normal"}, {"super"})}),
         "Unknown focused_console modifier at $.focused_console.bindings[0]: super."},
        {"a mode that is no text", section({binding("go_online", "f1", {"normal", 2})}),
         "$.focused_console.bindings[0].modes[1] must be a string."},
        {"an unknown binding key", section({with(binding("go_online", "f1", {"normal"}), "repeat", true)}),
         "Unknown field at $.focused_console.bindings[0]: repeat."},
        {"a binding without a key",
         section({binding("go_online", "f1", {"normal"}), Json{{"action", "go_online"}}}),
         "$.focused_console.bindings[1].key must be a string."},
        // The cooldown is refused after the structure of the bindings, before their rules.
        {"cooldown 60001 beside a broken binding",
         section({binding("go_online", "f1", {"normal"}, {3})}, 60001),
         "$.focused_console.bindings[0].modifiers[0] must be a string."},
        {"cooldown 60001 beside a binding rule", section({binding("go_online", "f1", Json::array())}, 60001),
         "focused_console.destructive_cooldown_ms must be between 0 and 60000."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerMessage(focusedConsoleText(c.section)), QString::fromUtf8(c.message));
    }
}

TEST(FocusedConsoleConfiguration, IsWrittenBackInItsKeyOrderWithTheKeyPrefixDropped) {
    const Json bindings = {
        with(binding("go_online", "key_q", {"normal"}, {"control", "meta"}), "symbol", nullptr),
        with(with(binding("route_symbol", "numpad_multiply", {"dial_input", "in_call_dtmf"}), "symbol", "*"),
             "enabled", false),
        with(binding("toggle_hold_by_slot", "digit_2", {"call_slot_control"}), "slot", 2),
    };
    const auto configuration =
        OperatorHotkeyConfiguration::fromFileText(focusedConsoleText(section(bindings, 1500)));
    ASSERT_TRUE(configuration.focusedConsole());
    const auto &console = *configuration.focusedConsole();
    EXPECT_EQ(console.destructiveCooldown(), 1500ms);
    EXPECT_EQ(console.bindings().front().key(), FocusedConsoleKey::keyQ);
    EXPECT_EQ(console.bindings().front().modifierMask(), 9);
    EXPECT_EQ(
        console.toJson().dump(),
        R"({"enabled":true,"destructive_cooldown_ms":1500,"bindings":[)"
        R"({"action":"go_online","key":"q","modes":["normal"],"modifiers":["control","meta"],"enabled":true},)"
        R"({"action":"route_symbol","key":"numpad_multiply","modes":["dial_input","in_call_dtmf"],)"
        R"("modifiers":[],"symbol":"*","enabled":false},)"
        R"({"action":"toggle_hold_by_slot","key":"digit_2","modes":["call_slot_control"],"modifiers":[],)"
        R"("slot":2,"enabled":true}]})");
    const QString written = configuration.toFileText();
    EXPECT_TRUE(written.endsWith(u"  }\n}\n"_s));
    EXPECT_EQ(OperatorHotkeyConfiguration::fromFileText(written), configuration);
    EXPECT_EQ(OperatorHotkeyConfiguration::fromFileText(written).toFileText(), written);
}

}  // namespace
}  // namespace vexo
