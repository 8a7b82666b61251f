#pragma once

// VexoApiSupervisorOutboundCampaignsRepository: the outbound campaigns over the eleven unary
// procedures of the outbound service, on the common request pattern (vexo_repository_core.h)
// with these choices:
//   - every call, the changing ones too, goes through the refused-stream retry;
//   - an answer that arrives after close is dropped for the closed failure;
//   - errors map by the outbound class as they are, also once closed, so a call that close cuts
//     off answers "supervisor.outbound.canceled" with the close reason; no mutation flag: a
//     change refused as unavailable is as safe to repeat as a read;
//   - the operations that take a campaign id trim it and answer
//     "supervisor.outbound.invalid_outbound_id" for a blank one, without a call;
//   - addCustomers with no customers succeeds at once, without a call (after the closed check).
// The snapshots are stamped with the scheduler's time in UTC. Mapping: supervisor_outbound_wire_mapping.h.
//
//     VexoApiSupervisorOutboundCampaignsRepository outbound(scheduler, transport, 15s);
//     auto customers = co_await outbound.loadCustomers(QStringLiteral(" c1 "));
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns_repository.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorOutboundCampaignsRepository : public SupervisorOutboundCampaignsRepository {
public:
    VexoApiSupervisorOutboundCampaignsRepository(async::Scheduler &scheduler,
                                                 std::shared_ptr<api::ConnectCallTransport> transport,
                                                 async::Duration requestTimeout);

    async::Future<VexoClientResult<SupervisorOutboundCampaignsSnapshot>> loadCampaigns() override;
    async::Future<VexoClientResult<SupervisorOutboundAgentsSnapshot>> loadAgents(QString outboundId) override;
    async::Future<VexoClientResult<SupervisorOutboundCustomersSnapshot>> loadCustomers(QString outboundId) override;
    async::Future<VexoClientResult<void>> addCustomers(SupervisorOutboundAddCustomersRequest request) override;
    async::Future<VexoClientResult<void>> removeCustomers(SupervisorOutboundRemoveCustomersRequest request) override;
    async::Future<VexoClientResult<SupervisorOutboundActivity>> setActivity(
        SupervisorOutboundSetActivityRequest request) override;
    async::Future<VexoClientResult<SupervisorOutboundSettingsSnapshot>> loadSettings(QString outboundId) override;
    async::Future<VexoClientResult<void>> saveSettings(SupervisorOutboundSaveSettingsRequest request) override;
    async::Future<VexoClientResult<SupervisorOutboundSchedulerSnapshot>> loadScheduler(QString outboundId) override;
    async::Future<VexoClientResult<void>> saveScheduler(SupervisorOutboundSaveSchedulerRequest request) override;
    async::Future<VexoClientResult<void>> archive(QString outboundId) override;

    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    std::function<DateTime()> clock_;
    VexoRepositoryCore core_;
    api::OutboundServiceClient outbound_;
};

}  // namespace vexo
