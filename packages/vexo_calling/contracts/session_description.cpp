#include "vexo_calling/contracts/session_description.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

SessionDescription::SessionDescription(SessionDescriptionType type, QString sdp)
    : type_(type), sdp_(std::move(sdp)) {
    if (contracts_text::trimmed(sdp_).isEmpty()) {
        throw ArgumentError(QStringLiteral("SDP must not be empty."), QStringLiteral("sdp"),
                            ArgumentError::quoted(sdp_));
    }
}

void requireSessionDescriptionType(const SessionDescription &description, SessionDescriptionType expected) {
    if (description.type() == expected) return;
    const QString name = wireName(expected);
    throw CallingException::of(QStringLiteral("media.remote_%1_required").arg(name),
                               CallingFailureKind::protocol,
                               QStringLiteral("An SDP %1 is required.").arg(name));
}

}  // namespace vexo
