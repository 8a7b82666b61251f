#include "apps/vexo/app/application_main.h"

#include <memory>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"

namespace vexo {

async::Future<void> applicationMain(ApplicationMainInputs inputs) {
    if (!inputs.crashReports.enabled()) {
        auto read = inputs.readBuildIdentity();
        const ApplicationBuildIdentity identity = co_await std::move(read);
        auto start = inputs.startApplication(identity);
        co_await std::move(start);
        co_return;
    }

    // Shared with the runner, which the client may call after this frame has moved on.
    auto started = std::make_shared<bool>(false);
    std::optional<ApplicationBuildIdentity> identity;
    std::exception_ptr failure;
    try {
        auto read = inputs.readBuildIdentity();
        identity = co_await std::move(read);
        if (!inputs.crashReportingClient) throw StateError(QStringLiteral("No crash-reporting client."));
        CrashReportingClient *client = inputs.crashReportingClient;
        const auto configuration = inputs.crashReports;
        const QString release = crashReportRelease(identity->releaseName());
        auto running = client->initialize(
            [configuration, release](CrashReportingOptions &options) {
                options.reportingAddress = configuration.reportingAddress();
                options.release = release;
                options.environment = configuration.environment();
                options.tracesSampleRate = configuration.tracesSampleRate();
            },
            [client, started, start = inputs.startApplication, known = *identity] {
                client->scope().setTag(QStringLiteral("app.platform"), QStringLiteral("windows"));
                *started = true;
                return start(known);
            });
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (*started) std::rethrow_exception(failure);

    inputs.writeError(QStringLiteral("Crash reporting failed to start; the program continues without it: ") +
                      async::errorText(failure));
    if (!identity) {
        auto read = inputs.readBuildIdentity();
        identity = co_await std::move(read);
    }
    auto start = inputs.startApplication(*identity);
    co_await std::move(start);
}

}  // namespace vexo
