#include "client_supervisor/files/archive/zip_exception.h"

namespace vexo {

ZipException::ZipException(ZipFailure kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(message_.toUtf8()) {}

ZipException zipFailure(ZipFailure kind) {
    switch (kind) {
        case ZipFailure::entryMissing:
            return {kind, QStringLiteral("Отсутствует ZIP entry")};
        case ZipFailure::encrypted:
            return {kind, QStringLiteral("Зашифрованный ZIP entry")};
        case ZipFailure::symbolicLink:
            return {kind, QStringLiteral("Ссылочный ZIP entry")};
        case ZipFailure::unsupportedMethod:
            return {kind, QStringLiteral("Неподдерживаемое сжатие ZIP")};
        case ZipFailure::sizeOrCrcMismatch:
            return {kind, QStringLiteral("Неверный размер или CRC ZIP entry")};
        case ZipFailure::budgetExceeded:
            return {kind, QStringLiteral("Распакованные данные превышают допустимый размер")};
        case ZipFailure::malformedArchive:
            return {kind, QStringLiteral("Повреждённый архив ZIP")};
    }
    return {ZipFailure::malformedArchive, QStringLiteral("Повреждённый архив ZIP")};
}

ZipException malformedZip(const QString &detail) {
    return {ZipFailure::malformedArchive, QStringLiteral("Повреждённый архив ZIP: ") + detail};
}

}  // namespace vexo
