#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_operator_hotkeys/domain/tests/hotkey_file_texts.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::fileText;
using testing::Json;
using testing::readerMessage;

constexpr char defaultText[] = R"({
  "schema_version": 1,
  "enabled": true,
  "cooldown_ms": 400,
  "platforms": {
    "windows": {
      "enabled": true,
      "capture": {
        "global": true,
        "focused": true
      },
      "activation_gate": "scroll_lock",
      "bindings": [
        {
          "action": "primary_call_control",
          "key": "numpad_add",
          "modifiers": [],
          "enabled": true
        },
        {
          "action": "toggle_selected_hold",
          "key": "numpad_subtract",
          "modifiers": [],
          "enabled": true
        }
      ]
    },
    "macos_debug": {
      "enabled": true,
      "debug_only": true,
      "capture": {
        "global": true,
        "focused": true
      },
      "activation_gate": "none",
      "bindings": [
        {
          "action": "primary_call_control",
          "key": "equal",
          "modifiers": [
            "command",
            "shift"
          ],
          "enabled": true
        },
        {
          "action": "toggle_selected_hold",
          "key": "minus",
          "modifiers": [
            "command"
          ],
          "enabled": true
        }
      ]
    }
  }
}
)";

Json binding(const char *action, const char *key, Json modifiers, bool enabled = true) {
    return Json{{"action", action}, {"key", key}, {"modifiers", std::move(modifiers)}, {"enabled", enabled}};
}

TEST(OperatorHotkeyConfiguration, DefaultsAreWrittenAsTheDefaultFileAndReadBackUnchanged) {
    const auto defaults = OperatorHotkeyConfiguration::defaults();
    EXPECT_EQ(defaults.toFileText(), QString::fromUtf8(defaultText));
    const auto read = OperatorHotkeyConfiguration::fromFileText(defaults.toFileText());
    EXPECT_EQ(read, defaults);
    EXPECT_EQ(read.toFileText(), QString::fromUtf8(defaultText));
    EXPECT_EQ(read.cooldown(), 400ms);
    EXPECT_EQ(read.profile(OperatorHotkeyPlatform::macosDebug).bindings().front().chord(),
              u"equal:command+shift"_s);
}

TEST(OperatorHotkeyConfiguration, ReaderRefusesTheFirstFaultWithItsMessage) {
    struct Case {
        const char *name;
        QString text;
        const char *message;  // "" when the text is accepted
    };
    const auto set = [](Json change) { return fileText([&](Json &json) { json.update(change); }); };
    const auto windows = [](const std::function<void(Json &)> &change) {
        return fileText([&](Json &json) { change(json["platforms"]["windows"]); });
    };
    const auto macos = [](const std::function<void(Json &)> &change) {
        return fileText([&](Json &json) { change(json["platforms"]["macos_debug"]); });
    };
    const Case cases[] = {
        {"version 1 with a null focused console", set({{"focused_console", nullptr}}),
         "focused_console requires schema_version 2."},
        {"version 3", set({{"schema_version", 3}}), "Unsupported schema_version: 3."},
        {"version as text", set({{"schema_version", "1"}}), "$.schema_version must be an int."},
        {"version 1.0", u"{\"schema_version\": 1.0}"_s, "$.schema_version must be an int."},
        {"cooldown 60001", set({{"cooldown_ms", 60001}}), "cooldown_ms must be between 0 and 60000."},
        {"cooldown -1", set({{"cooldown_ms", -1}}), "cooldown_ms must be between 0 and 60000."},
        {"cooldown beyond 64 bits", set({{"cooldown_ms", 18446744073709551615ull}}),
         "$.cooldown_ms must be an int."},
        {"cooldown far beyond the range", set({{"cooldown_ms", 9223372036854775807ll}}),
         "cooldown_ms must be between 0 and 60000."},
        {"cooldown 400.5", set({{"cooldown_ms", 400.5}}), "$.cooldown_ms must be an int."},
        {"cooldown 400.0", set({{"cooldown_ms", 400.0}}), "$.cooldown_ms must be an int."},
        {"cooldown null", set({{"cooldown_ms", nullptr}}), "$.cooldown_ms must be an int."},
        {"cooldown 0", set({{"cooldown_ms", 0}}), ""},
        {"cooldown 60000", set({{"cooldown_ms", 60000}}), ""},
        {"enabled null", set({{"enabled", nullptr}}), "$.enabled must be a bool."},
        {"an unknown root key", set({{"x", 1}}), "Unknown field at $: x."},
        {"not an object", u"[1]"_s, "$ must be an object."},
        {"platforms null", set({{"platforms", nullptr}}), "$.platforms must be an object."},
        {"an unknown platform", fileText([](Json &json) { json["platforms"]["linux"] = Json::object(); }),
         "Unknown field at $.platforms: linux."},
        {"no macos_debug", fileText([](Json &json) { json["platforms"].erase("macos_debug"); }),
         "$.platforms.macos_debug must be an object."},
        {"an unknown profile key", windows([](Json &p) { p["hotkeys"] = 1; }),
         "Unknown field at $.platforms.windows: hotkeys."},
        {"an unknown capture key", windows([](Json &p) { p["capture"]["x"] = true; }),
         "Unknown field at $.platforms.windows.capture: x."},
        {"no capture", windows([](Json &p) { p.erase("capture"); }),
         "$.platforms.windows.capture must be an object."},
        {"an unknown gate", windows([](Json &p) { p["activation_gate"] = "caps_lock"; }),
         "Unknown activation_gate at $.platforms.windows: caps_lock."},
        {"bindings as an object", windows([](Json &p) { p["bindings"] = Json::object(); }),
         "$.platforms.windows.bindings must be an array."},
        {"a binding that is no object", windows([](Json &p) { p["bindings"][1] = "numpad_add"; }),
         "$.platforms.windows.bindings[1] must be an object."},
        {"a binding without a key", windows([](Json &p) { p["bindings"][1].erase("key"); }),
         "$.platforms.windows.bindings[1].key must be a string."},
        {"an unknown binding key", windows([](Json &p) { p["bindings"][0]["repeat"] = true; }),
         "Unknown field at $.platforms.windows.bindings[0]: repeat."},
        {"an unknown action", windows([](Json &p) { p["bindings"][0]["action"] = "answer"; }),
         "Unknown action at $.platforms.windows.bindings[0]: answer."},
        {"an unknown key", windows([](Json &p) { p["bindings"][0]["key"] = "numpad_9"; }),
         "Unknown key at $.platforms.windows.bindings[0]: numpad_9."},
        {"a modifier that is no text", macos([](Json &p) {
             p["bindings"][1]["modifiers"] = {"command", 1};
         }),
         "$.platforms.macos_debug.bindings[1].modifiers[1] must be a string."},
        {"an unknown modifier", macos([](Json &p) { p["bindings"][1]["modifiers"] = {"ctrl"}; }),
         "Unknown modifier at $.platforms.macos_debug.bindings[1]: ctrl."},
        {"a binding's enabled as text", windows([](Json &p) { p["bindings"][0]["enabled"] = "true"; }),
         "$.platforms.windows.bindings[0].enabled must be a bool."},
        {"debug_only null", windows([](Json &p) { p["debug_only"] = nullptr; }),
         "$.platforms.windows.debug_only must be a bool."},
        {"capture without focused", windows([](Json &p) { p["capture"].erase("focused"); }),
         "$.platforms.windows.capture.focused must be a bool."},
        {"a debug-only windows profile", windows([](Json &p) { p["debug_only"] = true; }),
         "windows must use scroll_lock and must not be debug-only."},
        {"windows without the gate", windows([](Json &p) { p["activation_gate"] = "none"; }),
         "windows must use scroll_lock and must not be debug-only."},
        {"macos_debug not debug-only", macos([](Json &p) { p.erase("debug_only"); }),
         "macos_debug must be debug-only and use no activation gate."},
        {"windows with shift", windows([](Json &p) { p["bindings"][0]["modifiers"] = {"shift"}; }),
         "Unsupported Windows chord: numpad_add."},
        {"windows on equal", windows([](Json &p) { p["bindings"][0]["key"] = "equal"; }),
         "Unsupported Windows chord: equal."},
        {"a disabled windows binding with shift", windows([](Json &p) {
             p["bindings"][1] = binding("toggle_selected_hold", "numpad_subtract", {"shift"}, false);
         }),
         "Unsupported Windows chord: numpad_subtract."},
        {"two windows bindings on numpad_add", windows([](Json &p) {
             p["bindings"][1] = binding("toggle_selected_hold", "numpad_add", Json::array());
         }),
         "Duplicate chord in windows: numpad_add:."},
        {"a second primary_call_control", windows([](Json &p) {
             p["bindings"][1] = binding("primary_call_control", "numpad_subtract", Json::array());
         }),
         "Duplicate action in windows: primary_call_control."},
        {"macos_debug equal with shift then command", macos([](Json &p) {
             p["bindings"][0]["modifiers"] = {"shift", "command"};
         }),
         ""},
        {"macos_debug command twice", macos([](Json &p) {
             p["bindings"][1]["modifiers"] = {"command", "command"};
         }),
         "Duplicate modifier in macos_debug."},
        {"macos_debug equal with command alone",
         macos([](Json &p) { p["bindings"][0]["modifiers"] = {"command"}; }),
         "Unsupported macos_debug chord: equal."},
        {"macos_debug minus with shift too", macos([](Json &p) {
             p["bindings"][1]["modifiers"] = {"command", "shift"};
         }),
         "Unsupported macos_debug chord: minus."},
        {"no bindings", windows([](Json &p) { p["bindings"] = Json::array(); }), ""},
        // Reading finishes before the validation starts, and windows is validated before macos_debug.
        {"an unknown key beside a cooldown out of range", fileText([](Json &json) {
             json["cooldown_ms"] = 60001;
             json["platforms"]["macos_debug"]["bindings"][0]["key"] = "f1";
         }),
         "Unknown key at $.platforms.macos_debug.bindings[0]: f1."},
        {"a broken windows rule before a broken macos_debug one", fileText([](Json &json) {
             json["platforms"]["macos_debug"].erase("debug_only");
             json["platforms"]["windows"]["bindings"][0]["modifiers"] = {"shift"};
         }),
         "Unsupported Windows chord: numpad_add."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerMessage(c.text), QString::fromUtf8(c.message));
    }
}

TEST(OperatorHotkeyConfiguration, ReaderNamesTheFirstUnknownKeyInFileOrder) {
    const QString text = u"{\"zeta\": 1, \"alpha\": 2, \"schema_version\": 1}"_s;
    EXPECT_EQ(readerMessage(text), u"Unknown field at $: zeta."_s);
}

TEST(OperatorHotkeyConfiguration, ReaderTakesTheLastValueOfAKeyGivenTwice) {
    QString text = fileText([](Json &) {});
    text.replace(u"\"cooldown_ms\": 400,"_s, u"\"cooldown_ms\": 70000, \"cooldown_ms\": 250,"_s);
    EXPECT_EQ(OperatorHotkeyConfiguration::fromFileText(text).cooldown(), 250ms);
}

TEST(OperatorHotkeyConfiguration, ReaderGivesTheDecodersMessageForATextThatIsNotJson) {
    for (const QString &text : {u""_s, u"{"_s, u"{\"schema_version\": 1,}"_s, u"{} {}"_s}) {
        SCOPED_TRACE(text.toStdString());
        const QString message = readerMessage(text);
        EXPECT_TRUE(message.startsWith(u"Malformed JSON: "_s)) << message.toStdString();
        EXPECT_GT(message.size(), 16);
    }
    EXPECT_EQ(testing::thrownText([] { (void)OperatorHotkeyConfiguration::fromFileText(u"{\"x\": 1}"_s); }),
              u"OperatorHotkeyConfigurationFormatException: Unknown field at $: x."_s);
}

TEST(OperatorHotkeyConfiguration, ValidatesAConfigurationBuiltInMemoryAndWritesWholeMilliseconds) {
    const auto defaults = OperatorHotkeyConfiguration::defaults();
    auto platforms = defaults.platforms();
    platforms.erase(OperatorHotkeyPlatform::macosDebug);
    EXPECT_EQ(testing::messageThrownBy<OperatorHotkeyConfigurationFormatException>(
                  [&] { OperatorHotkeyConfiguration(1, true, 400ms, platforms); }),
              u"Missing platform profile: macos_debug."_s);
    EXPECT_EQ(testing::messageThrownBy<OperatorHotkeyConfigurationFormatException>(
                  [&] { OperatorHotkeyConfiguration(2, true, 60000ms + 1us, defaults.platforms()); }),
              u"cooldown_ms must be between 0 and 60000."_s);
    const OperatorHotkeyConfiguration fraction(1, false, 400ms + 999us, defaults.platforms());
    EXPECT_EQ(fraction.toJson()["cooldown_ms"], 400);
    EXPECT_EQ(fraction.toJson()["enabled"], false);
}

}  // namespace
}  // namespace vexo
