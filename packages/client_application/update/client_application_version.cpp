#include "client_application/update/client_application_version.h"

namespace vexo {

QString countedBuildNumber(const QString &buildNumber) {
    const QString trimmed = buildNumber.trimmed();
    return trimmed == QLatin1String("0") ? QString() : trimmed;
}

ClientApplicationVersion ClientApplicationVersion::of(const QString &packageVersion,
                                                      const QString &buildNumber,
                                                      const QString &preReleaseLabel) {
    const QString version = packageVersion.trimmed();
    const QString build = countedBuildNumber(buildNumber);
    const QString label = preReleaseLabel.trimmed();

    QString display = version;
    if (!build.isEmpty()) display += QLatin1Char('.') + build;
    if (!label.isEmpty()) display += QLatin1Char(' ') + label;

    QString semantic = version;
    if (!label.isEmpty()) {
        semantic += QLatin1Char('-') + label;
        if (!build.isEmpty()) semantic += QLatin1Char('.') + build;
    } else if (!build.isEmpty()) {
        semantic += QLatin1Char('+') + build;
    }
    return ClientApplicationVersion(display, semantic);
}

}  // namespace vexo
