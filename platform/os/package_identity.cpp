#include "platform/os/package_identity.h"

#ifdef Q_OS_WIN
#include <appmodel.h>
#include <windows.h>

#include <vector>
#endif

namespace vexo::os {

#ifdef Q_OS_WIN

std::optional<QString> installedPackageVersion() {
    UINT32 length = 0;
    // APPMODEL_ERROR_NO_PACKAGE: an ordinary, unpackaged process.
    if (GetCurrentPackageId(&length, nullptr) != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    std::vector<BYTE> buffer(length);
    if (GetCurrentPackageId(&length, buffer.data()) != ERROR_SUCCESS) return std::nullopt;
    const auto *id = reinterpret_cast<const PACKAGE_ID *>(buffer.data());
    const PACKAGE_VERSION &version = id->version;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.Major)
        .arg(version.Minor)
        .arg(version.Build)
        .arg(version.Revision);
}

#else

std::optional<QString> installedPackageVersion() {
    return std::nullopt;
}

#endif

}  // namespace vexo::os
