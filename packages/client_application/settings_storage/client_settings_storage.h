#pragma once

// Where the settings text lives: one JSON text read and replaced whole. The repository turns it
// into ClientSettings; the storages decide which file holds it. Used on the UI thread; the file
// work runs in the background.
//
//     auto text = co_await storage.read();     // none when nothing is stored
//     co_await storage.write(settings.toJsonText());
//     storage.path();                           // the file in use now

#include <QString>
#include <optional>

#include "platform/async/future.h"

namespace vexo {

class ClientSettingsStorage {
public:
    virtual ~ClientSettingsStorage() = default;

    virtual async::Future<std::optional<QString>> read() = 0;
    virtual async::Future<void> write(QString text) = 0;
    // The absolute path of the file currently in use.
    virtual QString path() const = 0;
};

}  // namespace vexo
