#include "client_application/settings_storage/desktop_client_settings_storage.h"

#include "platform/async/background.h"
#include "platform/errors/errors.h"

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

void DesktopClientSettingsStorage::throwIfGone(const async::Alive::Token &alive) {
    if (!alive) throw StateError(QStringLiteral("Settings storage is gone."));
}

async::Future<std::optional<QString>> DesktopClientSettingsStorage::read() {
    // Every wait may outlive the storage: after each, it is checked before anything of it is used.
    const auto alive = alive_.token();
    const bool portable = co_await existsOnDisk(portable_);
    throwIfGone(alive);
    if (portable) {
        current_ = portable_.path();
        co_return co_await portable_.read();
    }
    const bool installation = co_await existsOnDisk(installation_);
    throwIfGone(alive);
    if (installation) {
        current_ = installation_.path();
        co_return co_await installation_.read();
    }
    const bool legacy = co_await existsOnDisk(legacy_);
    throwIfGone(alive);
    if (legacy) {
        auto text = co_await legacy_.read();
        throwIfGone(alive);
        if (text) {
            migrated_ = true;
            bool refused = false;
            try {
                co_await write(*text);
            } catch (const os::FileSystemError &) {
                refused = true;
            }
            throwIfGone(alive);
            if (refused) current_ = installation_.path();
        }
        co_return text;
    }
    current_ = writesPortableFirst_ ? portable_.path() : installation_.path();
    co_return std::nullopt;
}

async::Future<void> DesktopClientSettingsStorage::write(QString text) {
    const auto alive = alive_.token();
    if (installationIsCurrent()) {
        co_await installation_.write(text);
        throwIfGone(alive);
        current_ = installation_.path();
        co_return;
    }
    bool refused = false;
    try {
        co_await portable_.write(text);
    } catch (const os::FileSystemError &) {
        refused = true;
    }
    throwIfGone(alive);
    if (!refused) {
        current_ = portable_.path();
        co_return;
    }
    co_await installation_.write(text);
    throwIfGone(alive);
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
