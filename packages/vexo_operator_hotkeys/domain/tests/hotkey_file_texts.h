#pragma once

// File texts for the reader's tests: the default file as JSON, changed by a row of a table.

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"

namespace vexo::testing {

using Json = nlohmann::ordered_json;

inline Json defaultFileJson() {
    return OperatorHotkeyConfiguration::defaults().toJson();
}

inline QString fileText(const std::function<void(Json &)> &change) {
    Json json = defaultFileJson();
    change(json);
    return QString::fromStdString(json.dump(2));
}

// A version 2 file whose focused console is `section`.
inline QString focusedConsoleText(const Json &section) {
    return fileText([&](Json &json) {
        json["schema_version"] = 2;
        json["focused_console"] = section;
    });
}

// The message the reader refuses `text` with; "" when it accepts it.
inline QString readerMessage(const QString &text) {
    try {
        (void)OperatorHotkeyConfiguration::fromFileText(text);
    } catch (const OperatorHotkeyConfigurationFormatException &error) {
        return error.message();
    }
    return {};
}

}  // namespace vexo::testing
