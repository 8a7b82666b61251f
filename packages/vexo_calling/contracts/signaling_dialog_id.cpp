#include "vexo_calling/contracts/signaling_dialog_id.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

SignalingDialogId::SignalingDialogId(const QString &callId, const std::optional<QString> &localTag,
                                     const std::optional<QString> &remoteTag)
    : callId_(contracts_text::trimmed(callId)),
      localTag_(contracts_text::trimmedOrAbsent(localTag)),
      remoteTag_(contracts_text::trimmedOrAbsent(remoteTag)) {
    if (callId_.isEmpty()) {
        throw ArgumentError(QStringLiteral("Signaling Call-ID must not be empty."), QStringLiteral("callId"),
                            ArgumentError::quoted(callId));
    }
}

QString SignalingDialogId::toString() const {
    return QStringLiteral("%1;local-tag=%2;remote-tag=%3")
        .arg(callId_, localTag_.value_or(QStringLiteral("-")), remoteTag_.value_or(QStringLiteral("-")));
}

size_t qHash(const SignalingDialogId &dialog, size_t seed) noexcept {
    return qHashMulti(seed, dialog.callId(), dialog.localTag().value_or(QString()),
                      dialog.localTag().has_value(), dialog.remoteTag().value_or(QString()),
                      dialog.remoteTag().has_value());
}

}  // namespace vexo
