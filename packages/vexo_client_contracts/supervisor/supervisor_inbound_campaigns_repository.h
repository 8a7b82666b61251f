#pragma once

// SupervisorInboundCampaignsRepository: the inbound campaign list, the agents and the settings of
// one campaign, and saving those settings. loadAgents and loadSettings trim the campaign id and
// refuse a blank one without a call; every load goes to the server. The futures never fail:
// every outcome is a result, the failures with source "supervisor_inbound_campaigns" and codes
// "supervisor.inbound.<word>" ("closed" once closed).
//
//     auto campaigns = co_await repository->loadCampaigns();
//     auto settings = co_await repository->loadSettings(" c1 ");
//     co_await repository->saveSettings(SupervisorInboundSaveSettingsRequest("c1", edited));
//
// Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorInboundCampaignsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<SupervisorInboundCampaignsSnapshot>> loadCampaigns() = 0;
    virtual async::Future<VexoClientResult<SupervisorInboundAgentsSnapshot>> loadAgents(
        QString inboundId) = 0;
    virtual async::Future<VexoClientResult<SupervisorInboundSettingsSnapshot>> loadSettings(
        QString inboundId) = 0;
    virtual async::Future<VexoClientResult<void>> saveSettings(
        SupervisorInboundSaveSettingsRequest request) = 0;
};

}  // namespace vexo
