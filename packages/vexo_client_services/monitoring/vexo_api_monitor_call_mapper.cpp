#include "vexo_client_services/monitoring/vexo_api_monitor_call_mapper.h"

#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::MonitorCall;

QString textOf(const std::string &value) {
    return QString::fromStdString(value);
}

std::optional<ClientMonitoredParty> partyOf(const MonitorCall &call) {
    switch (call.other_case()) {
        case MonitorCall::kUserId:
            return ClientMonitoredParty::user(textOf(call.user_id()));
        case MonitorCall::kPhone:
            return ClientMonitoredParty::phone(textOf(call.phone()));
        case MonitorCall::OTHER_NOT_SET:
            break;
    }
    return std::nullopt;
}

std::optional<ClientMonitoredCampaign> campaignOf(const MonitorCall &call) {
    switch (call.campaign_case()) {
        case MonitorCall::kInboundId:
            return ClientMonitoredCampaign::inbound(textOf(call.inbound_id()));
        case MonitorCall::kOutboundId:
            return ClientMonitoredCampaign::outbound(textOf(call.outbound_id()));
        case MonitorCall::CAMPAIGN_NOT_SET:
            break;
    }
    return std::nullopt;
}

}  // namespace

ClientMonitoredCall VexoApiMonitorCallMapper::decode(const MonitorCall &call) {
    return ClientMonitoredCall({.callId = textOf(call.call_id()),
                                .inbound = call.inbound(),
                                .party = partyOf(call),
                                .queueId = textOf(call.queue_id()),
                                .campaign = campaignOf(call),
                                .customerId = textOf(call.customer_id()),
                                .createdAt = api::presentTimestamp(call.has_created(), call.created()),
                                .answeredAt = api::presentTimestamp(call.has_answered(), call.answered())});
}

}  // namespace vexo
