#include "apps/vexo/observability/application_crash_report_configuration.h"

#include <algorithm>
#include <cmath>

namespace vexo {

ApplicationCrashReportConfiguration::ApplicationCrashReportConfiguration(const QString &reportingAddress,
                                                                         const QString &environment,
                                                                         double tracesSampleRate)
    : reportingAddress_(reportingAddress.trimmed()),
      tracesSampleRate_(std::isnan(tracesSampleRate) ? 0.0 : std::clamp(tracesSampleRate, 0.0, 1.0)) {
    const QString normalized = environment.trimmed().toLower();
    environment_ = normalized == QStringLiteral("production") || normalized == QStringLiteral("test")
                       ? normalized
                       : QStringLiteral("development");
}

ApplicationCrashReportConfiguration ApplicationCrashReportConfiguration::fromBuildSettings() {
    return ApplicationCrashReportConfiguration(QStringLiteral(VEXO_CRASH_REPORTING_ADDRESS),
                                               QStringLiteral(VEXO_CRASH_REPORTING_ENVIRONMENT));
}

QString crashReportPlatformToken() {
#if defined(Q_OS_WIN)
    return QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("desktop");
#endif
}

QString crashReportRelease(const QString &releaseName, const QString &platformToken) {
    const auto at = releaseName.indexOf(u'@');
    if (at < 0) return releaseName + u'@' + platformToken;
    return releaseName.left(at + 1) + platformToken + u'_' + releaseName.mid(at + 1);
}

}  // namespace vexo
