#include "vexo_calling/sip_engine/calls/outgoing_call_snapshot.h"

namespace vexo {

bool isTerminal(SipOutgoingCallState state) {
    return state == SipOutgoingCallState::terminated || state == SipOutgoingCallState::failed ||
           state == SipOutgoingCallState::disposed;
}

SipOutgoingCallException::SipOutgoingCallException(SipOutgoingCallFailureKind kind, QString message,
                                                   std::optional<int> statusCode, TextMap details,
                                                   std::exception_ptr cause,
                                                   std::optional<QString> causeStackTrace)
    : Error(std::move(message)),
      kind_(kind),
      statusCode_(statusCode),
      details_(std::move(details)),
      cause_(std::move(cause)),
      causeStackTrace_(std::move(causeStackTrace)) {}

QString SipOutgoingCallException::toString() const {
    return QStringLiteral("SipOutgoingCallException(") + enumText(kind_) + QStringLiteral("): ") + message();
}

}  // namespace vexo
