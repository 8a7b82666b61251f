#pragma once

// applicationMain: the application's entry. It turns crash reporting on only when the build has
// a reporting address, reads the installed build's identity and starts the application.
//   - Off (the ordinary build): no crash-reporting code runs; the identity goes straight to the start,
//     and nothing here catches its errors.
//   - On: the client is set up with the address, the release (with the platform token), the
//     environment and the sample rate, and runs the start itself, after tagging "app.platform". An
//     error out of the started application is raised again unchanged and nothing starts twice; a
//     client that cannot start is written to the debug console and the application starts
//     without it.
// UI thread only.
//
//     co_await applicationMain({.crashReports = ApplicationCrashReportConfiguration::fromBuildSettings(),
//                               .readBuildIdentity = read, .startApplication = start, .writeError = err});

#include <QString>
#include <functional>

#include "apps/vexo/observability/application_crash_report_configuration.h"
#include "apps/vexo/observability/crash_reporting_client.h"
#include "client_application/update/application_build_identity.h"
#include "platform/async/future.h"

namespace vexo {

struct ApplicationMainInputs {
    ApplicationCrashReportConfiguration crashReports;
    // Used only while crash reporting is on; none there counts as a client that cannot start.
    CrashReportingClient *crashReportingClient = nullptr;
    std::function<async::Future<ApplicationBuildIdentity>()> readBuildIdentity;
    std::function<async::Future<void>(ApplicationBuildIdentity)> startApplication;
    // The debug console.
    std::function<void(const QString &text)> writeError;
};

async::Future<void> applicationMain(ApplicationMainInputs inputs);

}  // namespace vexo
