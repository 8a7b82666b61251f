#pragma once

// What an outgoing call starts from: a normalised destination and what the caller already knows of
// the other side. Both the constructor and the factories fail before any call is started.
//
//     auto intent = VexoOutgoingCallIntent::queue("8800", "q7", "Sales");
//     client.startOutgoingCall(intent.callTarget(), intent.callOptions());

#include <QString>
#include <optional>

#include "vexo_calling/contracts/call_target.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/signaling_headers.h"
#include "vexo_calling_integration/context/vexo_call_display_info.h"
#include "vexo_calling_integration/context/vexo_call_purpose.h"
#include "vexo_calling_integration/context/vexo_party_reference.h"

namespace vexo {

// The named arguments of an intent; each omitted one takes its default.
struct VexoOutgoingCallIntentOptions {
    VexoCallPurpose purpose = VexoCallPurpose::standard;
    std::optional<VexoPartyReference> initialParty = {};
    VexoCallDisplayInfo displayInfo = {};
    bool awaitRemoteParty = false;
};

class VexoOutgoingCallIntent {
public:
    using Options = VexoOutgoingCallIntentOptions;

    // The destination passes normalizeDialDestination (CallingException "call.invalid_target") and
    // is then trimmed; an empty one throws ArgumentError (destination) "destination must not be empty.".
    explicit VexoOutgoingCallIntent(const QString &destination, Options options = {});

    static VexoOutgoingCallIntent manual(const QString &destination);
    static VexoOutgoingCallIntent queue(const QString &destination, const QString &queueId,
                                        const std::optional<QString> &queueName);

    const QString &destination() const { return destination_; }
    VexoCallPurpose purpose() const { return purpose_; }
    const std::optional<VexoPartyReference> &initialParty() const { return initialParty_; }
    const VexoCallDisplayInfo &displayInfo() const { return displayInfo_; }
    bool awaitRemoteParty() const { return awaitRemoteParty_; }
    // The initial party's presentation headers.
    const SignalingHeaders &headers() const { return headers_; }

    // The destination as dialled, named by the party's display name, else the display info's.
    CallTarget callTarget() const;
    // The headers, and deferred outbound audio recovery exactly for a queue call awaiting its party.
    OutgoingCallOptions callOptions() const;

    friend bool operator==(const VexoOutgoingCallIntent &, const VexoOutgoingCallIntent &) = default;

private:
    QString destination_;
    VexoCallPurpose purpose_;
    std::optional<VexoPartyReference> initialParty_;
    VexoCallDisplayInfo displayInfo_;
    bool awaitRemoteParty_;
    SignalingHeaders headers_;
};

}  // namespace vexo
