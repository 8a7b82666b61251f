#pragma once

// FakeSupervisorInboundCampaignsRepository: records every call with what it was given and holds
// its answer until the test completes it; close() only marks it closed.
//
//     FakeSupervisorInboundCampaignsRepository repository;
//     repository.campaignLoads.back().complete(VexoClientSuccess(snapshot));
//     repository.settingsSaves.back().answer.complete(vexoClientSuccessWithoutValue);
//
// Use on the scheduler's thread only.

#include <QString>
#include <deque>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns_repository.h"

namespace vexo {

class FakeSupervisorInboundCampaignsRepository : public SupervisorInboundCampaignsRepository {
public:
    async::Future<VexoClientResult<SupervisorInboundCampaignsSnapshot>> loadCampaigns() override {
        campaignLoads.emplace_back();
        return campaignLoads.back().future();
    }
    async::Future<VexoClientResult<SupervisorInboundAgentsSnapshot>> loadAgents(QString inboundId) override {
        return holdFakeSupervisorCall(agentLoads, std::move(inboundId));
    }
    async::Future<VexoClientResult<SupervisorInboundSettingsSnapshot>> loadSettings(
        QString inboundId) override {
        return holdFakeSupervisorCall(settingsLoads, std::move(inboundId));
    }
    async::Future<VexoClientResult<void>> saveSettings(
        SupervisorInboundSaveSettingsRequest request) override {
        return holdFakeSupervisorCall(settingsSaves, std::move(request));
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    std::deque<async::Completer<VexoClientResult<SupervisorInboundCampaignsSnapshot>>> campaignLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorInboundAgentsSnapshot>> agentLoads;
    std::deque<FakeSupervisorCall<QString, SupervisorInboundSettingsSnapshot>> settingsLoads;
    std::deque<FakeSupervisorCall<SupervisorInboundSaveSettingsRequest, void>> settingsSaves;
    bool closed = false;
};

}  // namespace vexo
