#include "vexo_api/connect/connect_call.h"

#include "vexo_api/connect/connect_exception.h"

namespace vexo::api::detail {

void throwUnparsable(const std::string &typeName) {
    throw ConnectException(
        ConnectCode::unknown,
        QStringLiteral("The response is not a valid %1 message.").arg(QString::fromStdString(typeName)));
}

}  // namespace vexo::api::detail
