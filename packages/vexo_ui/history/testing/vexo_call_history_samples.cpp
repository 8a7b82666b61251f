#include "vexo_ui/history/testing/vexo_call_history_samples.h"

#include <chrono>

namespace vexo {

using namespace std::chrono_literals;

DirectorySnapshot vexoSampleDirectory() {
    return DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = "u1", .name = "Анна Смирнова", .extension = "101"},
                   DirectoryUser{.id = "u2", .name = "Борис Петров", .extension = "102"}},
         .queues = {DirectoryQueue{.id = "q1", .title = "Поддержка"}},
         .inboundCampaigns = {DirectoryInboundCampaign{.id = "ic1", .title = "Входящая линия"}},
         .outboundCampaigns = {DirectoryOutboundCampaign{.id = "oc1", .title = "Обзвон клиентов"}}},
        1);
}

CallHistoryV2Record vexoSampleCallHistoryV2Record(const QString &id) {
    const DateTime created = DateTime::utc(2025, 6, 2, 9, 15);
    return CallHistoryV2Record(
        {.id = id,
         .isInbound = true,
         .gateway = CallHistoryV2Gateway::inbound,
         .localParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::user, .value = "u1"},
         .peerParty = CallHistoryV2Party{.kind = CallHistoryV2PartyKind::external, .value = "+79001234567"},
         .queue = CallHistoryV2Queue{.queueId = "q1"},
         .hangup = CallHistoryV2Hangup::byOther,
         .createdAt = created,
         .answeredAt = created.add(20s),
         .endedAt = created.add(145s),
         .hasRecord = true,
         .callId = "c" + id});
}

VexoCallDetailsData vexoSampleCallDetailsData() {
    return {
        .recordId = 1042,
        .ownerId = "u1",
        .start = DateTime::utc(2025, 6, 2, 9, 15),
        .partyA = {.name = "+79001234567", .number = "+79001234567"},
        .partyB = {.name = "Анна Смирнова", .number = "101"},
        .typeText = "внешний",
        .directionText = "входящий",
        .statusText = "Завершено стороной А",
        .statusTone = VexoCallDetailsStatusTone::success,
        .duration = 125s,
        .waiting = 20s,
        .campaign = "Входящая линия",
        .groupNumber = "Поддержка",
        .recording = VexoCallRecordingReference{.callId = 1042, .url = QUrl("https://records.test/1042")}};
}

}  // namespace vexo
