#include "vexo_calling_integration/context/vexo_call_context.h"

#include "vexo_calling/contracts/text_rules.h"
#include "vexo_calling_integration/context/sip_user.h"
#include "vexo_calling_integration/context/vexo_call_header_data.h"

namespace vexo {

namespace {

template <class T>
void replace(T &field, const std::optional<T> &change) {
    if (change) field = *change;
}

template <class T>
void replace(std::optional<T> &field, const std::optional<T> &change) {
    if (change) field = change;
}

// The first of the texts that is not blank, trimmed.
std::optional<QString> firstPresent(std::initializer_list<std::optional<QString>> texts) {
    for (const auto &text : texts) {
        if (auto present = contracts_text::trimmedOrAbsent(text)) return present;
    }
    return std::nullopt;
}

VexoCallPurpose purposeOf(const VexoCallHeaderData &data, const QString &address) {
    if (data.outboundCrm) return VexoCallPurpose::crm;
    if (data.queueId) return VexoCallPurpose::queue;
    if (address.toLower().startsWith(supervisorSpyAddressPrefix)) return VexoCallPurpose::supervisorSpy;
    return VexoCallPurpose::standard;
}

}  // namespace

VexoCallContext VexoCallContext::fromSnapshot(const CallSnapshot &snapshot) {
    const SignalingHeaders headers =
        snapshot.signalingMetadata() ? snapshot.signalingMetadata()->headers() : SignalingHeaders();
    const auto data = VexoCallHeaderData::fromHeaders(headers);
    const bool incoming = snapshot.direction() == CallDirection::incoming;
    const QString &address = snapshot.target().address();
    const QString callerUser = sipUserOf(address).value_or(contracts_text::trimmed(address));

    VexoPartyReference party;
    if (incoming) {
        party.kind = VexoPartyKind::user;
        if (data.remotePartyId) party.id = sipUserOf(*data.remotePartyId).value_or(*data.remotePartyId);
        party.phone = callerUser;
    } else {
        party.kind = data.queueId ? VexoPartyKind::queue : VexoPartyKind::unknown;
        party.id = data.queueId;
        party.phone = address;
    }
    party.displayName = snapshot.target().displayName();
    party.sipId = address;
    party.queueId = data.queueId;
    party.campaignId = data.campaignId;
    party.campaignLid = data.campaignLid;
    party.customerId = data.customerId;
    party.outboundId = data.outboundId;
    party.inboundId = data.inboundId;

    return VexoCallContext({
        .callId = snapshot.callId(),
        .purpose = purposeOf(data, address),
        .target = snapshot.target(),
        .initialParty = party,
        .signalingDialog =
            snapshot.signalingMetadata() ? snapshot.signalingMetadata()->dialog() : std::nullopt,
        .headers = headers,
        .displayInfo = VexoCallDisplayInfo::fromParty(party, VexoCallDisplaySource::signaling),
        .interactionId = data.interactionId,
        .queueId = data.queueId,
        .campaignId = data.campaignId,
        .campaignLid = data.campaignLid,
        .customerId = data.customerId,
        .outboundId = data.outboundId,
        .inboundId = data.inboundId,
        .parentUuidChannel = data.parentUuidChannel,
        .answerAfter = data.answerAfter,
    });
}

VexoCallContext VexoCallContext::fromIntent(const CallId &callId, const VexoOutgoingCallIntent &intent) {
    const auto data = VexoCallHeaderData::fromHeaders(intent.headers());
    const auto &initial = intent.initialParty();
    const auto &info = intent.displayInfo();
    const auto pick = [&](std::optional<QString> VexoPartyReference::*partyField,
                          std::optional<QString> VexoCallDisplayInfo::*infoField,
                          const std::optional<QString> &header) {
        return firstPresent({initial ? (*initial).*partyField : std::nullopt, info.*infoField, header});
    };
    const auto queueId = pick(&VexoPartyReference::queueId, &VexoCallDisplayInfo::queueId, data.queueId);
    const auto campaignId =
        pick(&VexoPartyReference::campaignId, &VexoCallDisplayInfo::campaignId, data.campaignId);
    const auto campaignLid =
        pick(&VexoPartyReference::campaignLid, &VexoCallDisplayInfo::campaignLid, data.campaignLid);
    const auto customerId =
        pick(&VexoPartyReference::customerId, &VexoCallDisplayInfo::customerId, data.customerId);
    const auto outboundId =
        pick(&VexoPartyReference::outboundId, &VexoCallDisplayInfo::outboundId, data.outboundId);
    const auto inboundId =
        pick(&VexoPartyReference::inboundId, &VexoCallDisplayInfo::inboundId, data.inboundId);

    VexoPartyReference party;
    if (initial) {
        party = *initial;
    } else {
        party.kind = VexoPartyKind::external;
        party.displayName = contracts_text::trimmedOrAbsent(info.displayName);
        party.phone = firstPresent({info.phone, sipUserOf(intent.destination()), intent.destination()});
        party.sipId = contracts_text::trimmedOrAbsent(info.sipId);
        party.queueId = queueId;
        party.campaignId = campaignId;
        party.campaignLid = campaignLid;
        party.customerId = customerId;
        party.outboundId = outboundId;
        party.inboundId = inboundId;
    }
    auto displayInfo = VexoCallDisplayInfo::fromParty(party, VexoCallDisplaySource::outgoingIntent);
    if (!info.isEmpty()) displayInfo = VexoCallDisplayInfo::merge(displayInfo, info);

    return VexoCallContext({
        .callId = callId,
        .purpose = intent.purpose(),
        .target = intent.callTarget(),
        .initialParty = std::move(party),
        .headers = intent.headers(),
        .displayInfo = std::move(displayInfo),
        .interactionId = data.interactionId,
        .queueId = queueId,
        .campaignId = campaignId,
        .campaignLid = campaignLid,
        .customerId = customerId,
        .outboundId = outboundId,
        .inboundId = inboundId,
        .parentUuidChannel = data.parentUuidChannel,
        .awaitingRemoteParty = intent.awaitRemoteParty(),
    });
}

VexoCallContext VexoCallContext::copyWith(const Changes &changes) const {
    Fields next = f_;
    replace(next.purpose, changes.purpose);
    replace(next.initialParty, changes.initialParty);
    replace(next.connectedParty, changes.connectedParty);
    replace(next.signalingDialog, changes.signalingDialog);
    replace(next.headers, changes.headers);
    replace(next.displayInfo, changes.displayInfo);
    replace(next.interactionId, changes.interactionId);
    replace(next.queueId, changes.queueId);
    replace(next.campaignId, changes.campaignId);
    replace(next.campaignLid, changes.campaignLid);
    replace(next.customerId, changes.customerId);
    replace(next.outboundId, changes.outboundId);
    replace(next.inboundId, changes.inboundId);
    replace(next.parentUuidChannel, changes.parentUuidChannel);
    replace(next.answerAfter, changes.answerAfter);
    replace(next.awaitingRemoteParty, changes.awaitingRemoteParty);
    return VexoCallContext(std::move(next));
}

}  // namespace vexo
