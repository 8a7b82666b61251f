#include "vexo_calling/sip_engine/registration/snapshot.h"

namespace vexo {

SipRegistrationException::SipRegistrationException(SipRegistrationFailureKind kind, QString message,
                                                   std::optional<int> statusCode, std::exception_ptr cause,
                                                   std::optional<QString> causeStackTrace)
    : Error(std::move(message)),
      kind_(kind),
      statusCode_(statusCode),
      cause_(std::move(cause)),
      causeStackTrace_(std::move(causeStackTrace)) {}

QString SipRegistrationException::toString() const {
    return QStringLiteral("SipRegistrationException(") + enumText(kind_) + QStringLiteral("): ") + message();
}

}  // namespace vexo
