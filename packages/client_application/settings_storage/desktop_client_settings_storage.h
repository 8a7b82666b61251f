#pragma once

// The desktop's settings file, in the first of three places that holds one: beside the
// executable, then this installation's own folder; failing both, the older shared file is copied
// over once (takeMigrated() then tells the repository to reset what may not carry over). Writes go
// to the file in use, and a portable folder that refuses a write moves the settings to the
// installation folder for the rest of the run; the next start reads an existing portable file
// first again. The storage does not order overlapping writes: its caller awaits one before the next.
//
//     auto storage = co_await openDesktopClientSettingsStorage();   // touches no file
//     auto text = co_await storage->read();
//     if (storage->takeMigrated()) { … }

#include <memory>

#include "client_application/settings_storage/desktop_client_settings_paths.h"
#include "client_application/settings_storage/desktop_settings_platform.h"
#include "client_application/settings_storage/json_file_client_settings_storage.h"
#include "platform/async/lifetime.h"

namespace vexo {

class DesktopClientSettingsStorage : public ClientSettingsStorage {
public:
    // With writesPortableFirst false the installation file is the one in use from the start.
    DesktopClientSettingsStorage(DesktopClientSettingsPaths paths, bool writesPortableFirst,
                                 os::FileOps *ops = &os::realFileOps());

    async::Future<std::optional<QString>> read() override;
    async::Future<void> write(QString text) override;
    QString path() const override { return current_; }

    // Whether the last read copied the legacy file; clears the flag.
    bool takeMigrated();
    const DesktopClientSettingsPaths &paths() const { return paths_; }

private:
    async::Future<bool> existsOnDisk(const JsonFileClientSettingsStorage &file) const;
    bool installationIsCurrent() const;
    // StateError "Settings storage is gone." once the storage has been destroyed.
    static void throwIfGone(const async::Alive::Token &alive);

    DesktopClientSettingsPaths paths_;
    bool writesPortableFirst_;
    JsonFileClientSettingsStorage portable_;
    JsonFileClientSettingsStorage installation_;
    JsonFileClientSettingsStorage legacy_;
    QString current_;
    bool migrated_ = false;
    async::Alive alive_;
};

// The paths from the platform's answers; no file is touched until the first read or write.
async::Future<std::shared_ptr<DesktopClientSettingsStorage>> openDesktopClientSettingsStorage(
    QString fileName = QStringLiteral("client_settings.json"),
    DesktopSettingsPlatform &platform = systemDesktopSettingsPlatform(),
    os::FileOps *ops = &os::realFileOps());

}  // namespace vexo
