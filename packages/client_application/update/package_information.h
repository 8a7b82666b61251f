#pragma once

// PackageInformation: where the program learns which package it was installed from. The build's
// own is BuildPackageInformation: the package version and build number the build was configured
// with (VEXO_PACKAGE_VERSION, by default the project version, and VEXO_BUILD_NUMBER, by default
// "0"), or, on Windows when the program runs from an installed package, that package's version.
//
//     BuildPackageInformation information;
//     const PackageInformationValues values = co_await information.read();
//
// Use on one scheduler's thread.

#include <QString>

#include "platform/async/future.h"

namespace vexo {

struct PackageInformationValues {
    QString version = {};
    QString buildNumber = {};

    friend bool operator==(const PackageInformationValues &, const PackageInformationValues &) = default;
};

class PackageInformation {
public:
    virtual ~PackageInformation() = default;
    virtual async::Future<PackageInformationValues> read() = 0;
};

class BuildPackageInformation : public PackageInformation {
public:
    async::Future<PackageInformationValues> read() override;
};

// The settings the build was configured with, trimmed as they were given.
struct ApplicationBuildSettings {
    QString packageVersion;
    QString buildNumber;
    // Empty in an ordinary build.
    QString preReleaseLabel;
    QString releasePrefix;
};
const ApplicationBuildSettings &applicationBuildSettings();

}  // namespace vexo
