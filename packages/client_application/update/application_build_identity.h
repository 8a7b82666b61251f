#pragma once

// ApplicationBuildIdentity: what start-up learns once about the installed build: its version
// (ClientApplicationVersion) and the release name crash reports carry, "<prefix>@<version>" with
// ".<build>" when the build number counts, "unknown" standing for an empty version and "vexo" for
// an empty prefix.
//
//     BuildPackageInformation information;
//     const auto identity = co_await ApplicationBuildIdentity::fromPlatform(information);
//     identity.releaseName();   // "vexo@1.4.2.37"
//
// Values are immutable and may be copied to any thread.

#include <QString>

#include "client_application/update/client_application_version.h"
#include "client_application/update/package_information.h"
#include "platform/async/future.h"

namespace vexo {

class ApplicationBuildIdentity {
public:
    ApplicationBuildIdentity(ClientApplicationVersion version, QString releaseName)
        : version_(std::move(version)), releaseName_(std::move(releaseName)) {}

    // From the package's version and build number and the build's label and prefix; every text
    // is trimmed.
    static ApplicationBuildIdentity of(const QString &packageVersion, const QString &buildNumber,
                                       const QString &preReleaseLabel, const QString &releasePrefix);

    // The package information read, with the label and prefix of this build's settings.
    static async::Future<ApplicationBuildIdentity> fromPlatform(PackageInformation &information);

    const ClientApplicationVersion &version() const { return version_; }
    const QString &releaseName() const { return releaseName_; }

    friend bool operator==(const ApplicationBuildIdentity &, const ApplicationBuildIdentity &) = default;

private:
    ClientApplicationVersion version_;
    QString releaseName_;
};

}  // namespace vexo
