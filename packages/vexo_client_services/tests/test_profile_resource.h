#pragma once

// A profile repository for session tests: loads the operator profile through the request pattern
// (GetInfo, operator read class) and notes its close in a shared journal.

#include <memory>
#include <string>
#include <vector>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_services/operator_profile_reading.h"
#include "vexo_client_services/vexo_client_services_session.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo::testing {

class TestProfileResource : public ClosableResource {
public:
    TestProfileResource(const VexoClientResourceArguments &arguments, std::string name,
                        std::shared_ptr<std::vector<std::string>> journal)
        : name_(std::move(name)),
          journal_(std::move(journal)),
          core_(arguments.scheduler, {.transport = arguments.transport,
                                      .requestTimeout = arguments.timeout,
                                      .timeoutReason = QStringLiteral("Operator profile request timed out."),
                                      .closeReason = QStringLiteral("Operator profile repository closed."),
                                      .closedFailure = VexoClientClosedFailures::operatorProfile(),
                                      .retryClass = VexoClientRetryClasses::operatorReads()}),
          stub_(arguments.transport) {}

    async::Future<VexoClientResult<OperatorProfile>> load() {
        auto stub = stub_;
        return core_.run(
            {.operation = QStringLiteral("operator.load_profile")},
            [stub](api::ConnectCallOptions options) { return stub.getInfo({}, std::move(options)); },
            [](const ::vexo::v1alpha6::OperatorServiceGetInfoResponse &response) {
                return operatorProfileFromGetInfo(response);
            });
    }

    async::Future<void> close() override {
        if (journal_) journal_->push_back("close " + name_);
        return core_.close();
    }

    // A factory for a session slot.
    static VexoClientResourceFactory factory(std::string name,
                                             std::shared_ptr<std::vector<std::string>> journal = {}) {
        return [name, journal](const VexoClientResourceArguments &arguments) {
            return std::make_shared<TestProfileResource>(arguments, name, journal);
        };
    }

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> journal_;
    VexoRepositoryCore core_;
    api::OperatorServiceClient stub_;
};

// validate: loads the profile through the slot's resource and raises its failure.
inline async::Future<void> loadProfileOrThrow(std::shared_ptr<VexoClientServicesSession> session,
                                              VexoClientServicesSlot slot) {
    auto profiles = session->resourceAs<TestProfileResource>(slot);
    const VexoClientResult<OperatorProfile> profile = co_await profiles->load();
    profile.orThrow();
}

}  // namespace vexo::testing
