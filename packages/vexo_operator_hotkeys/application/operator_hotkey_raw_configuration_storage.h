#pragma once

// Where the repository reaches the hotkey file: its name, its whole text (none when the file does
// not exist) and the replacement of the whole text. The application implements it over its settings
// storage, which writes the file safely. Futures complete on the caller's scheduler.
//
//     std::optional<QString> text = co_await storage.read();
//     co_await storage.write(OperatorHotkeyConfiguration::defaults().toFileText());

#include <QString>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

class OperatorHotkeyRawConfigurationStorage {
public:
    virtual ~OperatorHotkeyRawConfigurationStorage() = default;
    virtual QString fileName() const = 0;
    virtual async::Future<std::optional<QString>> read() = 0;
    virtual async::Future<void> write(QString text) = 0;
};

}  // namespace vexo
