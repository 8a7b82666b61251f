#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"
#include "vexo_calling_integration/context/dial_destination.h"

namespace vexo {

VexoOutgoingCallIntent::VexoOutgoingCallIntent(const QString &destination, Options options)
    : destination_(contracts_text::trimmed(normalizeDialDestination(destination))),
      purpose_(options.purpose),
      initialParty_(std::move(options.initialParty)),
      displayInfo_(std::move(options.displayInfo)),
      awaitRemoteParty_(options.awaitRemoteParty),
      headers_(initialParty_ ? initialParty_->toSignalingHeaders() : SignalingHeaders()) {
    if (destination_.isEmpty()) {
        throw ArgumentError(QStringLiteral("destination must not be empty."), QStringLiteral("destination"));
    }
}

VexoOutgoingCallIntent VexoOutgoingCallIntent::manual(const QString &destination) {
    return VexoOutgoingCallIntent(destination);
}

VexoOutgoingCallIntent VexoOutgoingCallIntent::queue(const QString &destination, const QString &queueId,
                                                     const std::optional<QString> &queueName) {
    VexoPartyReference party;
    party.kind = VexoPartyKind::queue;
    party.id = queueId;
    party.displayName = queueName;
    party.phone = destination;
    party.queueId = queueId;
    VexoCallDisplayInfo info;
    info.displayName = queueName;
    info.phone = destination;
    info.queueId = queueId;
    info.queueName = queueName;
    info.source = VexoCallDisplaySource::queueIntent;
    return VexoOutgoingCallIntent(destination, {.purpose = VexoCallPurpose::queue,
                                                .initialParty = std::move(party),
                                                .displayInfo = std::move(info),
                                                .awaitRemoteParty = true});
}

CallTarget VexoOutgoingCallIntent::callTarget() const {
    // A party that has a name decides, even a blank one, which the target then drops.
    const auto name =
        initialParty_ && initialParty_->displayName ? initialParty_->displayName : displayInfo_.displayName;
    return CallTarget(destination_, name);
}

OutgoingCallOptions VexoOutgoingCallIntent::callOptions() const {
    SignalingHeaders::ensureApplicationOwned(headers_);
    return OutgoingCallOptions(headers_, purpose_ == VexoCallPurpose::queue && awaitRemoteParty_);
}

}  // namespace vexo
