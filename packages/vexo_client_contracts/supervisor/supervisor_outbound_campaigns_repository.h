#pragma once

// SupervisorOutboundCampaignsRepository: the outbound campaigns of the supervisor's campaign
// pages: the list with its counters, the agents and customers of one campaign, importing and
// removing customers, switching a campaign on or off, its settings and schedule, and archiving.
// The futures never fail: every outcome is a result, the failures with source
// "supervisor_outbound_campaigns" and codes "supervisor.outbound.<word>" ("supervisor.outbound.closed"
// once closed, "supervisor.outbound.invalid_outbound_id" for a blank campaign id, without a call).
// Operations without a value answer the success without value.
//
//     auto campaigns = co_await repository->loadCampaigns();
//     co_await repository->setActivity(SupervisorOutboundSetActivityRequest("c1", true));
//
// Operations may overlap; none is serialised. Use on the scheduler's thread only.

#include <QString>

#include "platform/async/future.h"
#include "vexo_client_contracts/closable_resource.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_schedule.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_settings.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

class SupervisorOutboundCampaignsRepository : public ClosableResource {
public:
    virtual async::Future<VexoClientResult<SupervisorOutboundCampaignsSnapshot>> loadCampaigns() = 0;
    virtual async::Future<VexoClientResult<SupervisorOutboundAgentsSnapshot>> loadAgents(
        QString outboundId) = 0;
    virtual async::Future<VexoClientResult<SupervisorOutboundCustomersSnapshot>> loadCustomers(
        QString outboundId) = 0;
    // An empty customer list succeeds without a call.
    virtual async::Future<VexoClientResult<void>> addCustomers(
        SupervisorOutboundAddCustomersRequest request) = 0;
    virtual async::Future<VexoClientResult<void>> removeCustomers(
        SupervisorOutboundRemoveCustomersRequest request) = 0;
    virtual async::Future<VexoClientResult<SupervisorOutboundActivity>> setActivity(
        SupervisorOutboundSetActivityRequest request) = 0;
    virtual async::Future<VexoClientResult<SupervisorOutboundSettingsSnapshot>> loadSettings(
        QString outboundId) = 0;
    virtual async::Future<VexoClientResult<void>> saveSettings(
        SupervisorOutboundSaveSettingsRequest request) = 0;
    virtual async::Future<VexoClientResult<SupervisorOutboundSchedulerSnapshot>> loadScheduler(
        QString outboundId) = 0;
    virtual async::Future<VexoClientResult<void>> saveScheduler(
        SupervisorOutboundSaveSchedulerRequest request) = 0;
    virtual async::Future<VexoClientResult<void>> archive(QString outboundId) = 0;
};

}  // namespace vexo
