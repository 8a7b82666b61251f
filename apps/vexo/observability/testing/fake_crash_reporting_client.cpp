#include "apps/vexo/observability/testing/fake_crash_reporting_client.h"

#include "platform/errors/errors.h"

namespace vexo::testing {

async::Future<void> FakeCrashReportingClient::initialize(
    std::function<void(CrashReportingOptions &)> configure, ApplicationRunner runApplication) {
    ++initializations;
    CrashReportingOptions given;
    configure(given);
    options = given;
    if (startFailure) return async::Future<void>::failed(StateError(*startFailure));
    return runApplication();
}

}  // namespace vexo::testing
