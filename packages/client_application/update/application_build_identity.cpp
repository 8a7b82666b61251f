#include "client_application/update/application_build_identity.h"

namespace vexo {

ApplicationBuildIdentity ApplicationBuildIdentity::of(const QString &packageVersion,
                                                      const QString &buildNumber,
                                                      const QString &preReleaseLabel,
                                                      const QString &releasePrefix) {
    const QString build = countedBuildNumber(buildNumber);
    QString release = packageVersion.trimmed();
    if (!build.isEmpty()) release += QLatin1Char('.') + build;
    if (release.isEmpty()) release = QStringLiteral("unknown");
    QString prefix = releasePrefix.trimmed();
    if (prefix.isEmpty()) prefix = QStringLiteral("vexo");
    return ApplicationBuildIdentity(
        ClientApplicationVersion::of(packageVersion, buildNumber, preReleaseLabel),
        prefix + QLatin1Char('@') + release);
}

async::Future<ApplicationBuildIdentity> ApplicationBuildIdentity::fromPlatform(
    PackageInformation &information) {
    const PackageInformationValues values = co_await information.read();
    const auto &settings = applicationBuildSettings();
    co_return of(values.version, values.buildNumber, settings.preReleaseLabel, settings.releasePrefix);
}

}  // namespace vexo
