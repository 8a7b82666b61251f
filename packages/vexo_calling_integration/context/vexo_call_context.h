#pragma once

// The business context of one call: why it exists, whom it reaches, what its headers and the
// directory say. Immutable; copyWith() replaces what it is given and keeps the rest (a field cannot
// be cleared that way), and never changes the call or its target.
//
//     auto context = VexoCallContext::fromSnapshot(snapshot);
//     context = context.copyWith({.connectedParty = agent});

#include <QString>
#include <chrono>
#include <optional>

#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/signaling_dialog_id.h"
#include "vexo_calling/contracts/signaling_headers.h"
#include "vexo_calling_integration/context/vexo_call_display_info.h"
#include "vexo_calling_integration/context/vexo_call_purpose.h"
#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"
#include "vexo_calling_integration/context/vexo_party_reference.h"

namespace vexo {

// The address prefix by which a listen-in call is recognised (compared lower-cased).
inline const QString supervisorSpyAddressPrefix = QStringLiteral("user_spy#");

class VexoCallContext {
public:
    struct Fields {
        CallId callId;
        VexoCallPurpose purpose = VexoCallPurpose::standard;
        std::optional<CallTarget> target = {};
        std::optional<VexoPartyReference> initialParty = {};
        std::optional<VexoPartyReference> connectedParty = {};
        std::optional<SignalingDialogId> signalingDialog = {};
        std::optional<SignalingHeaders> headers = {};
        VexoCallDisplayInfo displayInfo = {};
        std::optional<QString> interactionId = {};
        std::optional<QString> queueId = {};
        std::optional<QString> campaignId = {};
        std::optional<QString> campaignLid = {};
        std::optional<QString> customerId = {};
        std::optional<QString> outboundId = {};
        std::optional<QString> inboundId = {};
        std::optional<QString> parentUuidChannel = {};
        std::optional<std::chrono::seconds> answerAfter = {};
        bool awaitingRemoteParty = false;
    };

    // Each given field replaces the current one; an absent one keeps it.
    struct Changes {
        std::optional<VexoCallPurpose> purpose = {};
        std::optional<VexoPartyReference> initialParty = {};
        std::optional<VexoPartyReference> connectedParty = {};
        std::optional<SignalingDialogId> signalingDialog = {};
        std::optional<SignalingHeaders> headers = {};
        std::optional<VexoCallDisplayInfo> displayInfo = {};
        std::optional<QString> interactionId = {};
        std::optional<QString> queueId = {};
        std::optional<QString> campaignId = {};
        std::optional<QString> campaignLid = {};
        std::optional<QString> customerId = {};
        std::optional<QString> outboundId = {};
        std::optional<QString> inboundId = {};
        std::optional<QString> parentUuidChannel = {};
        std::optional<std::chrono::seconds> answerAfter = {};
        std::optional<bool> awaitingRemoteParty = {};
    };

    explicit VexoCallContext(Fields fields) : f_(std::move(fields)) {}

    // The first context of a call the runtime reports: from its headers, target and direction.
    static VexoCallContext fromSnapshot(const CallSnapshot &snapshot);
    // The first context of a call started from an intent.
    static VexoCallContext fromIntent(const CallId &callId, const VexoOutgoingCallIntent &intent);

    const CallId &callId() const { return f_.callId; }
    VexoCallPurpose purpose() const { return f_.purpose; }
    const std::optional<CallTarget> &target() const { return f_.target; }
    const std::optional<VexoPartyReference> &initialParty() const { return f_.initialParty; }
    const std::optional<VexoPartyReference> &connectedParty() const { return f_.connectedParty; }
    const std::optional<SignalingDialogId> &signalingDialog() const { return f_.signalingDialog; }
    const std::optional<SignalingHeaders> &headers() const { return f_.headers; }
    const VexoCallDisplayInfo &displayInfo() const { return f_.displayInfo; }
    const std::optional<QString> &interactionId() const { return f_.interactionId; }
    const std::optional<QString> &queueId() const { return f_.queueId; }
    const std::optional<QString> &campaignId() const { return f_.campaignId; }
    const std::optional<QString> &campaignLid() const { return f_.campaignLid; }
    const std::optional<QString> &customerId() const { return f_.customerId; }
    const std::optional<QString> &outboundId() const { return f_.outboundId; }
    const std::optional<QString> &inboundId() const { return f_.inboundId; }
    const std::optional<QString> &parentUuidChannel() const { return f_.parentUuidChannel; }
    const std::optional<std::chrono::seconds> &answerAfter() const { return f_.answerAfter; }
    bool awaitingRemoteParty() const { return f_.awaitingRemoteParty; }

    VexoCallContext copyWith(const Changes &changes) const;

    friend bool operator==(const VexoCallContext &, const VexoCallContext &) = default;

private:
    Fields f_;
};

}  // namespace vexo
