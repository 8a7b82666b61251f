#include "vexo_calling_integration/messages/vexo_attended_transfer_message_planner.h"

#include <QSet>
#include <optional>

#include "platform/text/text.h"

namespace vexo {
namespace {

std::optional<QString> present(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = text::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> either(const std::optional<QString> &first, const std::optional<QString> &second) {
    if (auto value = present(first)) return value;
    return present(second);
}

VexoPartyReference partyOf(const VexoCallContext &context) {
    if (context.connectedParty()) return *context.connectedParty();
    if (context.initialParty()) return *context.initialParty();
    return {};
}

// Only an operator can read these messages: a user with both an id and an agent id.
std::optional<QString> userTargetOf(const VexoPartyReference &party) {
    if (party.kind != VexoPartyKind::user) return std::nullopt;
    const auto id = present(party.id);
    if (!id || !present(party.agentId)) return std::nullopt;
    return id;
}

}  // namespace

VexoAttendedTransferMessagePlanner::VexoAttendedTransferMessagePlanner(
    std::function<QString()> currentSenderId, std::function<DateTime()> clock)
    : currentSenderId_(std::move(currentSenderId)), clock_(std::move(clock)) {}

std::vector<VexoPlannedCallingMessage> VexoAttendedTransferMessagePlanner::plan(
    const VexoCallContext &consultation, const VexoCallContext &primary) {
    QString sender = currentSenderId_ ? text::trim(currentSenderId_()) : QString();
    if (sender.isEmpty()) sender = fallbackSenderId;

    std::vector<VexoPlannedCallingMessage> planned;
    QSet<QString> used;
    const auto planTo = [&](const VexoCallContext &recipient, const VexoCallContext &described,
                            const std::optional<QString> &interactionId) {
        const auto target = userTargetOf(partyOf(recipient));
        if (!target) return;
        const QString usedKey = text::toLowerCase(*target);
        if (used.contains(usedKey)) return;
        used.insert(usedKey);

        const VexoPartyReference s = partyOf(described);
        const auto toId = userTargetOf(s);
        VexoAttendedTransferCallDataMessage message{
            .envelope =
                {.action = VexoCallingMessageAction::attendedTransferCallData,
                 .version = 1,
                 .messageId =
                     QStringLiteral("transfer-%1-%2").arg(clock_().microsecondsSinceEpoch()).arg(++sequence_),
                 .interactionId = interactionId},
            .fromId = sender,
            .toId = toId,
            .userName = toId ? s.displayName : std::nullopt,
            .phone = either(s.phone, described.displayInfo().phone),
            .toSipId = toId ? either(s.sipId, s.agentId) : std::nullopt,
            .queueId = either(s.queueId, described.queueId()),
            .campaignId = either(s.campaignId, described.campaignId()),
            .campaignLid = either(s.campaignLid, described.campaignLid()),
            .customerId = either(s.customerId, described.customerId()),
            .outboundId = either(s.outboundId, described.outboundId()),
            .inboundId = either(s.inboundId, described.inboundId()),
        };
        planned.push_back({.target = CallingMessageAddress(*target), .message = std::move(message)});
    };
    planTo(consultation, primary, either(consultation.interactionId(), primary.interactionId()));
    planTo(primary, consultation, either(primary.interactionId(), consultation.interactionId()));
    return planned;
}

}  // namespace vexo
