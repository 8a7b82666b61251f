#pragma once

// FakeSupervisorOutboundCampaignsRepository: records every call with what it was given and holds
// its answer until the test completes it; close() only marks it closed.
//
//     FakeSupervisorOutboundCampaignsRepository repository;
//     auto loaded = controller.refresh();
//     repository.campaignLoads.back().complete(VexoClientSuccess(snapshot));
//
// Use on the scheduler's thread only.

#include <QString>
#include <deque>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns_repository.h"

namespace vexo {

class FakeSupervisorOutboundCampaignsRepository : public SupervisorOutboundCampaignsRepository {
public:
    async::Future<VexoClientResult<SupervisorOutboundCampaignsSnapshot>> loadCampaigns() override {
        campaignLoads.emplace_back();
        return campaignLoads.back().future();
    }
    async::Future<VexoClientResult<SupervisorOutboundAgentsSnapshot>> loadAgents(
        QString outboundId) override {
        return holdFakeSupervisorCall(agentLoads, std::move(outboundId));
    }
    async::Future<VexoClientResult<SupervisorOutboundCustomersSnapshot>> loadCustomers(
        QString outboundId) override {
        return holdFakeSupervisorCall(customerLoads, std::move(outboundId));
    }
    async::Future<VexoClientResult<void>> addCustomers(
        SupervisorOutboundAddCustomersRequest request) override {
        return holdFakeSupervisorCall(customerAdds, std::move(request));
    }
    async::Future<VexoClientResult<void>> removeCustomers(
        SupervisorOutboundRemoveCustomersRequest request) override {
        return holdFakeSupervisorCall(customerRemovals, std::move(request));
    }
    async::Future<VexoClientResult<SupervisorOutboundActivity>> setActivity(
        SupervisorOutboundSetActivityRequest request) override {
        return holdFakeSupervisorCall(activityChanges, std::move(request));
    }
    async::Future<VexoClientResult<SupervisorOutboundSettingsSnapshot>> loadSettings(
        QString outboundId) override {
        return holdFakeSupervisorCall(settingsLoads, std::move(outboundId));
    }
    async::Future<VexoClientResult<void>> saveSettings(
        SupervisorOutboundSaveSettingsRequest request) override {
        return holdFakeSupervisorCall(settingsSaves, std::move(request));
    }
    async::Future<VexoClientResult<SupervisorOutboundSchedulerSnapshot>> loadScheduler(
        QString outboundId) override {
        return holdFakeSupervisorCall(schedulerLoads, std::move(outboundId));
    }
    async::Future<VexoClientResult<void>> saveScheduler(
        SupervisorOutboundSaveSchedulerRequest request) override {
        return holdFakeSupervisorCall(schedulerSaves, std::move(request));
    }
    async::Future<VexoClientResult<void>> archive(QString outboundId) override {
        return holdFakeSupervisorCall(archives, std::move(outboundId));
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    std::deque<async::Completer<VexoClientResult<SupervisorOutboundCampaignsSnapshot>>> campaignLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorOutboundAgentsSnapshot>> agentLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorOutboundCustomersSnapshot>> customerLoads;
    std::deque<FakeSupervisorCall<SupervisorOutboundAddCustomersRequest, void>> customerAdds;
    std::deque<FakeSupervisorCall<SupervisorOutboundRemoveCustomersRequest, void>> customerRemovals;
    std::deque<FakeSupervisorCall<SupervisorOutboundSetActivityRequest, SupervisorOutboundActivity>>
        activityChanges;
    std::deque<FakeSupervisorCall<QString, SupervisorOutboundSettingsSnapshot>> settingsLoads;
    std::deque<FakeSupervisorCall<SupervisorOutboundSaveSettingsRequest, void>> settingsSaves;
    std::deque<FakeSupervisorCall<QString, SupervisorOutboundSchedulerSnapshot>> schedulerLoads;
    std::deque<FakeSupervisorCall<SupervisorOutboundSaveSchedulerRequest, void>> schedulerSaves;
    std::deque<FakeSupervisorCall<QString, void>> archives;
    bool closed = false;
};

}  // namespace vexo
