#include "vexo_calling_integration/context/vexo_call_display_info.h"

#include <array>

#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

namespace {

using TextField = std::optional<QString> VexoCallDisplayInfo::*;

constexpr std::array<TextField, 14> textFields{
    &VexoCallDisplayInfo::displayName,     &VexoCallDisplayInfo::phone,
    &VexoCallDisplayInfo::userId,          &VexoCallDisplayInfo::queueId,
    &VexoCallDisplayInfo::queueName,       &VexoCallDisplayInfo::campaignId,
    &VexoCallDisplayInfo::campaignName,    &VexoCallDisplayInfo::campaignLid,
    &VexoCallDisplayInfo::customerId,      &VexoCallDisplayInfo::outboundId,
    &VexoCallDisplayInfo::inboundId,       &VexoCallDisplayInfo::sipId,
    &VexoCallDisplayInfo::transferredById, &VexoCallDisplayInfo::transferredByName,
};

}  // namespace

VexoCallDisplayInfo VexoCallDisplayInfo::fromParty(const VexoPartyReference &party, const QString &source) {
    VexoCallDisplayInfo info;
    info.displayName = party.displayName;
    info.phone = party.phone;
    info.sipId = party.sipId;
    info.campaignId = party.campaignId;
    info.campaignLid = party.campaignLid;
    info.customerId = party.customerId;
    info.outboundId = party.outboundId;
    info.inboundId = party.inboundId;
    if (party.kind == VexoPartyKind::user) info.userId = party.id;
    info.queueId =
        party.queueId ? party.queueId : (party.kind == VexoPartyKind::queue ? party.id : std::nullopt);
    info.source = source;
    return info;
}

VexoCallDisplayInfo VexoCallDisplayInfo::merge(const VexoCallDisplayInfo &base,
                                               const VexoCallDisplayInfo &update) {
    VexoCallDisplayInfo merged = base;
    for (const TextField field : textFields) {
        if (auto text = contracts_text::trimmedOrAbsent(update.*field)) merged.*field = std::move(text);
    }
    if (update.campaignDirection != VexoCampaignDirection::unknown) {
        merged.campaignDirection = update.campaignDirection;
    }
    merged.source = update.source;
    return merged;
}

bool VexoCallDisplayInfo::isEmpty() const {
    for (const TextField field : textFields) {
        if (contracts_text::trimmedOrAbsent(this->*field)) return false;
    }
    return true;
}

}  // namespace vexo
