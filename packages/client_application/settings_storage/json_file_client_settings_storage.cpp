#include "client_application/settings_storage/json_file_client_settings_storage.h"

#include "platform/async/background.h"

namespace vexo {

using namespace Qt::StringLiterals;

JsonFileClientSettingsStorage::JsonFileClientSettingsStorage(QString path, os::FileOps *ops)
    : file_(std::move(path), ops), ops_(ops) {}

async::Future<std::optional<QString>> JsonFileClientSettingsStorage::read() {
    return async::runInBackground([file = file_]() -> std::optional<QString> {
        auto bytes = file.read();
        if (!bytes) return std::nullopt;
        return QString::fromUtf8(*bytes);
    });
}

async::Future<void> JsonFileClientSettingsStorage::write(QString text) {
    return async::runInBackground([file = file_, bytes = text.toUtf8()] { file.write(bytes); });
}

bool JsonFileClientSettingsStorage::existsOnDisk() const {
    return ops_->exists(file_.path()) || ops_->exists(file_.path() + u".bak"_s);
}

}  // namespace vexo
