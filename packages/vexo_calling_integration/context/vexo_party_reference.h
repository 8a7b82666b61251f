#pragma once

// The other side of a call as the calling controller knows it; every text optional.
//
//     VexoPartyReference party{.kind = VexoPartyKind::user, .id = "u1", .displayName = "Anna"};
//     party.toSignalingHeaders();   // {"x-current-contact-name": ["Anna"]}

#include <QString>
#include <optional>

#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

enum class VexoPartyKind { user, queue, external, unknown };

struct VexoPartyReference {
    VexoPartyKind kind = VexoPartyKind::unknown;
    // The user id of a user, the queue id of a queue.
    std::optional<QString> id = {};
    std::optional<QString> displayName = {};
    std::optional<QString> phone = {};
    std::optional<QString> sipId = {};
    // Set for a user who is an operator of the call centre: such a party can receive application messages.
    std::optional<QString> agentId = {};
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> campaignLid = {};
    std::optional<QString> customerId = {};
    std::optional<QString> outboundId = {};
    std::optional<QString> inboundId = {};

    // The headers that present this party to the far end of an outgoing call: "x-current-contact-phone",
    // "x-current-contact-name" and "x-current-contact-sip-id", each only when its value is not blank.
    // A line break in a directory name must not make the party uncallable, so each run of CR and LF
    // becomes one blank before the value is trimmed.
    SignalingHeaders toSignalingHeaders() const;

    friend bool operator==(const VexoPartyReference &, const VexoPartyReference &) = default;
};

}  // namespace vexo
