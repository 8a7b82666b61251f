#include "client_application/update/package_information.h"

#include <QStringList>

#include "platform/os/package_identity.h"

namespace vexo {

const ApplicationBuildSettings &applicationBuildSettings() {
    static const ApplicationBuildSettings settings{
        .packageVersion = QStringLiteral(VEXO_PACKAGE_VERSION),
        .buildNumber = QStringLiteral(VEXO_BUILD_NUMBER),
        .preReleaseLabel = QStringLiteral(VEXO_PRE_RELEASE_LABEL),
        .releasePrefix = QStringLiteral(VEXO_RELEASE_PREFIX),
    };
    return settings;
}

async::Future<PackageInformationValues> BuildPackageInformation::read() {
    // An installed package's four-part version is the package version and, as its fourth part,
    // the build number.
    if (const auto packaged = os::installedPackageVersion()) {
        QStringList parts = packaged->trimmed().split(QLatin1Char('.'));
        const QString build = parts.size() == 4 ? parts.takeLast() : QString();
        return async::Future<PackageInformationValues>::completed(
            PackageInformationValues{.version = parts.join(QLatin1Char('.')), .buildNumber = build});
    }
    const auto &settings = applicationBuildSettings();
    return async::Future<PackageInformationValues>::completed(PackageInformationValues{
        .version = settings.packageVersion.trimmed(), .buildNumber = settings.buildNumber.trimmed()});
}

}  // namespace vexo
