#pragma once

// What the host's tests open instead of a server session, and the configuration they sign in with.

#include <QUrl>
#include <memory>

#include "apps/vexo/session/application_api_session.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/settings_storage/default_client_configuration_resolver.h"
#include "client_operator/testing/fake_monitor_calls_repository.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/errors/errors.h"
#include "vexo_client_services/vexo_client_services_session_test_seam.h"

namespace vexo::testing {

using namespace Qt::Literals::StringLiterals;

inline ClientRuntimeConfiguration configuration() {
    return ClientRuntimeConfiguration::fromJson(
        {{"schemaVersion", 2},
         {"server",
          {{"api", "https://api.example.test"}, {"sip", "wss://sip.example.test"}, {"domain", "d.test"}}}});
}

class NoTokens final : public VexoAccessTokenSource {
public:
    async::Future<VexoClientResult<VexoAccessToken>> read() override {
        return async::Future<VexoClientResult<VexoAccessToken>>::completed(
            VexoClientSuccess<VexoAccessToken>(VexoAccessToken(u"t"_s)));
    }
};

inline ClientConfigurationResolution resolution(bool usedFallback = false) {
    return {.configuration = configuration(),
            .appliedSnapshot = ClientAppliedConfigurationSnapshot(
                ClientConfigurationSource::defaultRemote(), 2, 17, DateTime::utc(2026, 1, 1, 8, 0, 0), {}),
            .usedFallback = usedFallback,
            .fallbackError = usedFallback ? std::make_exception_ptr(StateError(u"source down"_s)) : nullptr};
}

// A server session that needs no server: its status, monitored-calls and (when given) departments
// repositories are in memory, moreServices may fill other slots, and nothing else is asked for a
// request.
inline async::Future<std::shared_ptr<ApplicationApiSession>> inMemorySession(
    async::Scheduler &scheduler, qint64 generation, std::shared_ptr<FakeOperatorStatusRepository> status,
    std::shared_ptr<FakeMonitorCallsRepository> monitorCalls = std::make_shared<FakeMonitorCallsRepository>(),
    std::shared_ptr<ClosableResource> departments = nullptr,
    std::function<void(VexoClientServicesSession::Factories &)> moreServices = {}) {
    VexoClientServicesSession::Factories factories;
    factories[static_cast<std::size_t>(VexoClientServicesSlot::operatorStatusRepository)] =
        [status](const VexoClientResourceArguments &) { return status; };
    factories[static_cast<std::size_t>(VexoClientServicesSlot::monitorCallsRepository)] =
        [monitorCalls](const VexoClientResourceArguments &) { return monitorCalls; };
    if (departments)
        factories[static_cast<std::size_t>(VexoClientServicesSlot::supervisorDepartmentsRepository)] =
            [departments](const VexoClientResourceArguments &) { return departments; };
    if (moreServices) moreServices(factories);
    auto opening = VexoClientServicesSessionTestSeam::open(
        scheduler, std::make_shared<NoTokens>(),
        VexoApiSessionOptions(QUrl(u"https://api.example.test"_s), VexoSessionGeneration(generation)),
        [](std::shared_ptr<VexoClientServicesSession>) { return async::Future<void>::completed(); },
        std::move(factories));
    auto services = co_await opening;
    co_return std::make_shared<ApplicationApiSession>(scheduler, configuration(), std::move(services),
                                                      OperatorProfile({.userId = u"u-1"_s}));
}

}  // namespace vexo::testing
