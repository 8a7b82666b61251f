#include "vexo_client_contracts/vexo_session_generation.h"

#include "platform/errors/errors.h"

namespace vexo {

void VexoSessionGeneration::throwNegative() {
    throw ArgumentError(QStringLiteral("Must not be negative."), QStringLiteral("value"));
}

QString VexoSessionGeneration::toString() const {
    return QStringLiteral("VexoSessionGeneration(%1)").arg(value_);
}

}  // namespace vexo
