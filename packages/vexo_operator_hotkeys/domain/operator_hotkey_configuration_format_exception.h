#pragma once

// The one error of the hotkey file's reader and of the configuration values' validation: a message
// in English that names the first rule broken and, for a fault in the file, its place.
//
//     OperatorHotkeyConfigurationFormatException("$.cooldown_ms must be an int.").toString();
//     // "OperatorHotkeyConfigurationFormatException: $.cooldown_ms must be an int."

#include "platform/errors/errors.h"

namespace vexo {

class OperatorHotkeyConfigurationFormatException : public Error {
public:
    explicit OperatorHotkeyConfigurationFormatException(QString message) : Error(std::move(message)) {}
    QString toString() const override {
        return QStringLiteral("OperatorHotkeyConfigurationFormatException: ") + message();
    }
};

}  // namespace vexo
