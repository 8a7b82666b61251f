#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"

#include <algorithm>
#include <chrono>

#include "vexo_ui/history/testing/vexo_call_history_samples.h"

namespace vexo {

using namespace std::chrono_literals;

QList<OperatorCallRecord> vexoSampleOperatorRecords() {
    const DateTime day = DateTime::utc(2025, 6, 2, 9, 0);
    return {
        OperatorCallRecord({.callId = 501,
                            .createdAt = day,
                            .inbound = true,
                            .external = true,
                            .outcome = OperatorCallOutcome::hangupByOther,
                            .duration = 125s,
                            .hasDuration = true,
                            .waiting = 20s,
                            .hasRecord = true,
                            .phone = "+79001234567",
                            .queueId = "q1",
                            .campaignKind = OperatorCampaignKind::inbound,
                            .campaignId = "ic1"}),
        OperatorCallRecord({.callId = 502,
                            .createdAt = day.add(10min),
                            .outcome = OperatorCallOutcome::hangupByMe,
                            .waiting = 31s,
                            .userId = "u2"}),
        OperatorCallRecord({.callId = 503,
                            .createdAt = day.add(25min),
                            .inbound = true,
                            .external = true,
                            .outcome = OperatorCallOutcome::transferred,
                            .duration = 48s,
                            .hasDuration = true,
                            .waiting = 5s,
                            .hasRecord = true,
                            .phone = "+79005550101",
                            .queueId = "q1"}),
        OperatorCallRecord({.callId = 504,
                            .createdAt = day.add(40min),
                            .external = true,
                            .outcome = OperatorCallOutcome::system,
                            .waiting = 45s,
                            .phone = "+74950001122",
                            .campaignKind = OperatorCampaignKind::outbound,
                            .campaignId = "oc1"}),
        OperatorCallRecord({.callId = 505,
                            .createdAt = day.add(55min),
                            .inbound = true,
                            .outcome = OperatorCallOutcome::hangupByMe,
                            .duration = 3min,
                            .hasDuration = true,
                            .waiting = 3s,
                            .userId = "u2"}),
    };
}

std::vector<std::shared_ptr<const VexoCallHistoryRow>> vexoSampleOperatorRows() {
    const VexoCallHistoryPresenter presenter(vexoSampleDirectory());
    std::vector<std::shared_ptr<const VexoCallHistoryRow>> rows;
    for (const OperatorCallRecord &record : vexoSampleOperatorRecords())
        rows.push_back(std::make_shared<const VexoCallHistoryRow>(presenter.present(record, "u1")));
    return rows;
}

QList<CallHistoryV2Record> vexoSampleChainRecords() {
    const DateTime first = DateTime::utc(2025, 6, 2, 10, 0);
    const DateTime second = DateTime::utc(2025, 6, 2, 11, 30);
    const CallHistoryV2Party anna{.kind = CallHistoryV2PartyKind::user, .value = "u1"};
    const CallHistoryV2Party boris{.kind = CallHistoryV2PartyKind::user, .value = "u2"};
    const CallHistoryV2Party caller{.kind = CallHistoryV2PartyKind::external, .value = "+79001234567"};
    const CallHistoryV2Party callee{.kind = CallHistoryV2PartyKind::external, .value = "+74950001122"};
    return {
        CallHistoryV2Record(
            {.id = "11",
             .isInbound = true,
             .gateway = CallHistoryV2Gateway::inbound,
             .localParty = anna,
             .peerParty = caller,
             .queue = CallHistoryV2Queue{.queueId = "q1", .status = CallHistoryV2QueueStatus::success},
             .customerId = "CRM-77",
             .hangup = CallHistoryV2Hangup::transferred,
             .createdAt = first,
             .answeredAt = first.add(12s),
             .endedAt = first.add(3min),
             .holdDuration = 40s,
             .hasRecord = true,
             .callId = "c11"}),
        CallHistoryV2Record({.id = "12",
                             .localParty = anna,
                             .peerParty = boris,
                             .isConsult = true,
                             .hangup = CallHistoryV2Hangup::byUser,
                             .createdAt = first.add(1min),
                             .answeredAt = first.add(70s),
                             .endedAt = first.add(2min),
                             .hasRecord = true,
                             .callId = "c12",
                             .parentCallId = "c11"}),
        CallHistoryV2Record({.id = "13",
                             .isInbound = true,
                             .gateway = CallHistoryV2Gateway::inbound,
                             .localParty = boris,
                             .peerParty = caller,
                             .brokerUserId = "u1",
                             .hangup = CallHistoryV2Hangup::byOther,
                             .createdAt = first.add(3min),
                             .answeredAt = first.add(3min + 2s),
                             .endedAt = first.add(6min),
                             .callId = "c13",
                             .parentCallId = "c11"}),
        CallHistoryV2Record(
            {.id = "21",
             .gateway = CallHistoryV2Gateway::outbound,
             .localParty = boris,
             .peerParty = callee,
             .campaign = CallHistoryV2Campaign{.kind = CallHistoryV2CampaignKind::outbound, .id = "oc1"},
             .ivr = CallHistoryV2Ivr{.menuId = "menu-1", .destination = "sales", .status = "ok"},
             .hangup = CallHistoryV2Hangup::canceled,
             .createdAt = second,
             .endedAt = second.add(25s),
             .hasRecord = true,
             .callId = "c21"}),
        CallHistoryV2Record({.id = "22",
                             .localParty = boris,
                             .peerParty = anna,
                             .isConsult = true,
                             .hangup = CallHistoryV2Hangup::system,
                             .createdAt = second.add(30s),
                             .endedAt = second.add(50s),
                             .callId = "c22",
                             .parentCallId = "c21"}),
        CallHistoryV2Record(
            {.id = "23",
             .localParty = anna,
             .peerParty = callee,
             .brokerUserId = "u2",
             .queue = CallHistoryV2Queue{.queueId = "q1", .status = CallHistoryV2QueueStatus::missed},
             .hangup = CallHistoryV2Hangup::rejected,
             .createdAt = second.add(1min),
             .endedAt = second.add(80s),
             .parentCallId = "c21"}),
    };
}

std::vector<VexoCallHistoryV2Row> vexoSampleV2Rows() {
    const VexoCallHistoryPresenter presenter(vexoSampleDirectory());
    std::vector<VexoCallHistoryV2Row> rows;
    for (const CallHistoryV2Record &record : vexoSampleChainRecords())
        rows.push_back(presenter.presentV2(record));
    std::ranges::sort(rows,
                      [](const auto &a, const auto &b) { return compareVexoCallHistoryV2Rows(a, b) < 0; });
    return rows;
}

std::vector<VexoCallHistoryV2Row> vexoSampleChainRows(int chain) {
    std::vector<VexoCallHistoryV2Row> rows = vexoSampleV2Rows();
    const std::size_t first = chain == 2 ? 3 : 0;
    return {rows.begin() + long(first), rows.begin() + long(first + 3)};
}

}  // namespace vexo
