#include "client_application/auth/basic_client_authentication_exception.h"

namespace vexo {

BasicClientAuthenticationException::BasicClientAuthenticationException(VexoClientFailure failure)
    : Error(QStringLiteral("BasicClientAuthenticationException(") + failure.code() + QStringLiteral(")")),
      failure_(std::move(failure)) {}

QString BasicClientAuthenticationException::toString() const { return message(); }

}  // namespace vexo
