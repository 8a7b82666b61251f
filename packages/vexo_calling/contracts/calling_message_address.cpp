#include "vexo_calling/contracts/calling_message_address.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

CallingMessageAddress::CallingMessageAddress(const QString &value, const std::optional<QString> &displayName)
    : value_(contracts_text::trimmed(value)), displayName_(contracts_text::trimmedOrAbsent(displayName)) {
    if (value_.isEmpty()) {
        throw ArgumentError(QStringLiteral("Message address must not be empty."), QStringLiteral("value"),
                            ArgumentError::quoted(value));
    }
}

QString CallingMessageAddress::toString() const {
    if (!displayName_) return value_;
    return *displayName_ + QStringLiteral(" <") + value_ + u'>';
}

QString CallingMessageAddress::toNameAddr(const QString &uri) const {
    const QString angled = u'<' + uri + u'>';
    if (!displayName_) return angled;
    QString escaped = *displayName_;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + QStringLiteral("\" ") + angled;
}

}  // namespace vexo
