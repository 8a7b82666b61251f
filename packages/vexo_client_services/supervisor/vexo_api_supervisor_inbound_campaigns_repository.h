#pragma once

// VexoApiSupervisorInboundCampaignsRepository: the inbound campaigns over the inbound service's
// ListCampaigns, ListAgents, GetSettings and SaveSettings, on the common request pattern
// (vexo_repository_core.h) in its plain form: all four, the save too, go through the
// refused-stream retry; an answer that arrives after close reads as "supervisor.inbound.closed"
// (for a save also when the server may have stored it), and an error is mapped as it is, also
// after close (a call cancelled by close ends as "supervisor.inbound.canceled" with the close
// reason). Every failure maps by the class, the save's too: unavailable and deadline_exceeded
// are safe to repeat. An answer that breaks a model rule (case twins, blank settings title or
// queue id) fails as "supervisor.inbound.unexpected".
//
//     VexoApiSupervisorInboundCampaignsRepository inbound(scheduler, transport, 15s);
//     auto campaigns = co_await inbound.loadCampaigns();
//
// Use on the scheduler's thread only.

#include <functional>
#include <memory>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/vexo_client_services_session.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiSupervisorInboundCampaignsRepository : public SupervisorInboundCampaignsRepository {
public:
    VexoApiSupervisorInboundCampaignsRepository(async::Scheduler &scheduler,
                                                std::shared_ptr<api::ConnectCallTransport> transport,
                                                async::Duration requestTimeout);

    async::Future<VexoClientResult<SupervisorInboundCampaignsSnapshot>> loadCampaigns() override;
    async::Future<VexoClientResult<SupervisorInboundAgentsSnapshot>> loadAgents(QString inboundId) override;
    async::Future<VexoClientResult<SupervisorInboundSettingsSnapshot>> loadSettings(
        QString inboundId) override;
    async::Future<VexoClientResult<void>> saveSettings(SupervisorInboundSaveSettingsRequest request) override;
    async::Future<void> close() override { return core_.close(); }
    bool isClosed() const { return core_.isClosed(); }

private:
    VexoRepositoryCore core_;
    api::InboundServiceClient inbound_;
    // Read by mappings that may outlive the repository; the scheduler outlives both.
    std::function<DateTime()> clock_;
};

// The services session's default factory: the repository over the session's transport with the
// slot's time-out.
VexoClientResourceFactory supervisorInboundCampaignsRepositoryFactory();

}  // namespace vexo
