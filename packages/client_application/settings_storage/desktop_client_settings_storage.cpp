#include "client_application/settings_storage/desktop_client_settings_storage.h"

#include "platform/async/background.h"

namespace vexo {

DesktopClientSettingsStorage::DesktopClientSettingsStorage(DesktopClientSettingsPaths paths,
                                                           bool writesPortableFirst, os::FileOps *ops)
    : paths_(std::move(paths)),
      writesPortableFirst_(writesPortableFirst),
      portable_(paths_.portablePath, ops),
      installation_(paths_.installationPath, ops),
      legacy_(paths_.legacyPath, ops),
      current_(writesPortableFirst ? paths_.portablePath : paths_.installationPath) {}

async::Future<bool> DesktopClientSettingsStorage::existsOnDisk(
    const JsonFileClientSettingsStorage &file) const {
    return async::runInBackground([file] { return file.existsOnDisk(); });
}

bool DesktopClientSettingsStorage::installationIsCurrent() const {
    return current_.compare(paths_.installationPath, Qt::CaseInsensitive) == 0;
}

async::Future<std::optional<QString>> DesktopClientSettingsStorage::read() {
    if (co_await existsOnDisk(portable_)) {
        current_ = portable_.path();
        co_return co_await portable_.read();
    }
    if (co_await existsOnDisk(installation_)) {
        current_ = installation_.path();
        co_return co_await installation_.read();
    }
    if (co_await existsOnDisk(legacy_)) {
        auto text = co_await legacy_.read();
        if (text) {
            migrated_ = true;
            try {
                co_await write(*text);
            } catch (const os::FileSystemError &) {
                current_ = installation_.path();
            }
        }
        co_return text;
    }
    current_ = writesPortableFirst_ ? portable_.path() : installation_.path();
    co_return std::nullopt;
}

async::Future<void> DesktopClientSettingsStorage::write(QString text) {
    if (installationIsCurrent()) {
        co_await installation_.write(text);
        current_ = installation_.path();
        co_return;
    }
    bool refused = false;
    try {
        co_await portable_.write(text);
        current_ = portable_.path();
    } catch (const os::FileSystemError &) {
        refused = true;
    }
    if (!refused) co_return;
    co_await installation_.write(text);
    current_ = installation_.path();
}

bool DesktopClientSettingsStorage::takeMigrated() {
    return std::exchange(migrated_, false);
}

async::Future<std::shared_ptr<DesktopClientSettingsStorage>> openDesktopClientSettingsStorage(
    QString fileName, DesktopSettingsPlatform &platform, os::FileOps *ops) {
    auto paths = DesktopClientSettingsPaths::compute(
        platform.applicationSupportFolder(), platform.executablePath(), fileName, platform.pathStyle());
    co_return std::make_shared<DesktopClientSettingsStorage>(std::move(paths), platform.writesPortableFirst(),
                                                             ops);
}

}  // namespace vexo
