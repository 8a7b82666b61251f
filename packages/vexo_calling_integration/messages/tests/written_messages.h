#pragma once

// One message of each action this system writes, every field set, with texts that JSON escapes.

#include <vector>

#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo::testing {

inline std::vector<VexoCallingMessage> writtenMessages() {
    return {
        VexoOperatorStatusMessage{.envelope = {.action = VexoCallingMessageAction::updateStatus},
                                  .body = QStringLiteral("status_on_break"),
                                  .state = QStringLiteral("on break"),
                                  .cause = QStringLiteral("обед \"долгий\""),
                                  .managerId = QStringLiteral("m1"),
                                  .operatorId = QStringLiteral("op/7"),
                                  .requestId = QStringLiteral("r-1")},
        VexoOperatorStatusAcknowledgementMessage{
            .envelope = {.action = VexoCallingMessageAction::answeredChangeStatus,
                         .version = 1,
                         .messageId = QStringLiteral("status-ack-1700000000000000"),
                         .interactionId = QStringLiteral("i-1")},
            .body = QStringLiteral("COMPLETED"),
            .state = QStringLiteral("available"),
            .managerId = QStringLiteral("m1"),
            .operatorId = QStringLiteral("op7"),
            .requestId = QStringLiteral("r-1")},
        VexoSosMessage{.envelope = {.action = VexoCallingMessageAction::sos,
                                    .version = 1,
                                    .messageId = QStringLiteral("sos-1"),
                                    .interactionId = QStringLiteral("i-2"),
                                    .relatedCallId = QStringLiteral("call-9")},
                       .id = QStringLiteral("sos-1"),
                       .callId = QStringLiteral("call-9"),
                       .body = QStringLiteral("Помогите!\nтаб\t\u0001 \u2028 😀"),
                       .managerId = QStringLiteral("m1"),
                       .operatorId = QStringLiteral("op7"),
                       .senderId = QStringLiteral("op7"),
                       .queueId = QStringLiteral("q1"),
                       .campaignId = QStringLiteral("c1"),
                       .customerId = QStringLiteral("cu1"),
                       .phone = QStringLiteral("+79123456789"),
                       .requestId = QStringLiteral("r-2"),
                       .sentAt = DateTime::utc(2026, 12, 28, 9, 30, 5, 120, 250)},
        VexoAttendedTransferCallDataMessage{
            .envelope = {.action = VexoCallingMessageAction::attendedTransferCallData,
                         .version = 1,
                         .messageId = QStringLiteral("transfer-1700000000000000-3"),
                         .interactionId = QStringLiteral("i-3")},
            .fromId = QStringLiteral("u1"),
            .toId = QStringLiteral("u2"),
            .userName = QStringLiteral("Анна Петрова"),
            .phone = QStringLiteral("2002"),
            .toSipId = QStringLiteral("sip:2002@pbx"),
            .queueId = QStringLiteral("q1"),
            .campaignId = QStringLiteral("c1"),
            .campaignLid = QStringLiteral("l1"),
            .customerId = QStringLiteral("cu1"),
            .outboundId = QStringLiteral("o1"),
            .inboundId = QStringLiteral("in1")},
    };
}

}  // namespace vexo::testing
