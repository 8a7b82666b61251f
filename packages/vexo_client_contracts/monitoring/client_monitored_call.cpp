#include "vexo_client_contracts/monitoring/client_monitored_call.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

QString required(const QString &value, const char *field) {
    QString trimmed = text::trim(value);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(field));
    return trimmed;
}

std::optional<QString> presentOnly(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    QString trimmed = text::trim(*value);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

ClientMonitoredParty ClientMonitoredParty::phone(const QString &phone) {
    return ClientMonitoredParty(ClientMonitoredPartyKind::phone, required(phone, "phone"));
}

ClientMonitoredParty ClientMonitoredParty::user(const QString &userId) {
    return ClientMonitoredParty(ClientMonitoredPartyKind::user, required(userId, "userId"));
}

ClientMonitoredCampaign ClientMonitoredCampaign::inbound(const QString &campaignId) {
    return ClientMonitoredCampaign(ClientMonitoredCampaignKind::inbound,
                                   required(campaignId, "inboundCampaignId"));
}

ClientMonitoredCampaign ClientMonitoredCampaign::outbound(const QString &campaignId) {
    return ClientMonitoredCampaign(ClientMonitoredCampaignKind::outbound,
                                   required(campaignId, "outboundCampaignId"));
}

ClientMonitoredCall::ClientMonitoredCall(ClientMonitoredCallFields fields)
    : callId_(required(fields.callId, "callId")),
      inbound_(fields.inbound),
      party_(std::move(fields.party)),
      queueId_(presentOnly(fields.queueId)),
      campaign_(std::move(fields.campaign)),
      customerId_(presentOnly(fields.customerId)),
      createdAt_(fields.createdAt),
      answeredAt_(fields.answeredAt) {}

}  // namespace vexo
