#pragma once

// ApplicationOperatorHotkeyRawStorage: the hotkey file "client_hotkeys.json" over a settings
// storage opened for it, so that it lives where the settings file does and is written as safely.
// fileName() is the storage's path, trimmed, or the bare file name when that is empty; read() and
// write() pass straight through. Used on the UI thread.
//
//     auto storage =
//     std::make_shared<ApplicationOperatorHotkeyRawStorage>(settingsStorageFor(u"client_hotkeys.json"_s));
//     OperatorHotkeyConfigurationRepository repository(storage);

#include <memory>

#include "client_application/settings_storage/client_settings_storage.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_raw_configuration_storage.h"

namespace vexo {

class ApplicationOperatorHotkeyRawStorage final : public OperatorHotkeyRawConfigurationStorage {
public:
    // "client_hotkeys.json"
    static QString defaultFileName();

    explicit ApplicationOperatorHotkeyRawStorage(std::shared_ptr<ClientSettingsStorage> storage)
        : storage_(std::move(storage)) {}

    QString fileName() const override;
    async::Future<std::optional<QString>> read() override { return storage_->read(); }
    async::Future<void> write(QString text) override { return storage_->write(std::move(text)); }

private:
    std::shared_ptr<ClientSettingsStorage> storage_;
};

}  // namespace vexo
