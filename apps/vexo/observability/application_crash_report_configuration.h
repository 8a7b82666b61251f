#pragma once

// ApplicationCrashReportConfiguration: the crash-report settings, fixed when the program is built.
// Crash reporting is on exactly when the reporting address is not empty; an ordinary build leaves it
// empty. The environment is "production" or "test" as given, anything else "development"; the trace
// sample rate stays within 0 to 1.
//
//     const auto configuration = ApplicationCrashReportConfiguration::fromBuildSettings();
//     if (configuration.enabled()) release = crashReportRelease(identity.releaseName());
//
// Values are immutable and may be copied to any thread.

#include <QString>

namespace vexo {

class ApplicationCrashReportConfiguration {
public:
    static constexpr double defaultTracesSampleRate = 0.2;

    // The address trimmed; the environment trimmed, lower-cased and narrowed; the rate clamped.
    ApplicationCrashReportConfiguration(const QString &reportingAddress, const QString &environment,
                                        double tracesSampleRate = defaultTracesSampleRate);

    // What the build was configured with.
    static ApplicationCrashReportConfiguration fromBuildSettings();

    const QString &reportingAddress() const { return reportingAddress_; }
    const QString &environment() const { return environment_; }
    double tracesSampleRate() const { return tracesSampleRate_; }
    bool enabled() const { return !reportingAddress_.isEmpty(); }

    friend bool operator==(const ApplicationCrashReportConfiguration &,
                           const ApplicationCrashReportConfiguration &) = default;

private:
    QString reportingAddress_;
    QString environment_;
    double tracesSampleRate_;
};

// "win", "mac", "linux" or "desktop": the system this build runs on.
QString crashReportPlatformToken();

// The release name with the token and "_" right after its first "@" ("vexo@win_1.4.2"), or
// "<name>@<token>" when it has none.
QString crashReportRelease(const QString &releaseName,
                           const QString &platformToken = crashReportPlatformToken());

}  // namespace vexo
