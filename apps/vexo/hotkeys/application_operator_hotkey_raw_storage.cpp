#include "apps/vexo/hotkeys/application_operator_hotkey_raw_storage.h"

namespace vexo {

QString ApplicationOperatorHotkeyRawStorage::defaultFileName() {
    return QStringLiteral("client_hotkeys.json");
}

QString ApplicationOperatorHotkeyRawStorage::fileName() const {
    const QString path = storage_->path().trimmed();
    return path.isEmpty() ? defaultFileName() : path;
}

}  // namespace vexo
