#include "vexo_client_contracts/files/vexo_local_file_exception.h"

namespace vexo {

VexoLocalFileException::VexoLocalFileException(VexoLocalFileFailureKind kind, QString message)
    : Error(std::move(message)), kind_(kind) {}

VexoLocalFileException VexoLocalFileException::fileTooLarge(qint64 size, qint64 maxBytes) {
    return {VexoLocalFileFailureKind::fileTooLarge,
            QStringLiteral("Размер файла %1 байт превышает максимум %2.").arg(size).arg(maxBytes)};
}

VexoLocalFileException VexoLocalFileException::unreadable() {
    return {VexoLocalFileFailureKind::unreadable, QStringLiteral("Не удалось прочитать выбранный файл.")};
}

VexoLocalFileException VexoLocalFileException::saveFailed() {
    return {VexoLocalFileFailureKind::saveFailed, QStringLiteral("Не удалось сохранить выбранный файл.")};
}

QString VexoLocalFileException::toString() const {
    return QStringLiteral("VexoLocalFileException: ") + message();
}

}  // namespace vexo
