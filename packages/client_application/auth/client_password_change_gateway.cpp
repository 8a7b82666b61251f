#include "client_application/auth/client_password_change_gateway.h"

namespace vexo {

ClientPasswordChangeException::ClientPasswordChangeException(QString code, QString message)
    : Error(std::move(message)), code_(std::move(code)) {}

QString ClientPasswordChangeException::toString() const {
    return QStringLiteral("ClientPasswordChangeException(%1): %2").arg(code_, message());
}

}  // namespace vexo
