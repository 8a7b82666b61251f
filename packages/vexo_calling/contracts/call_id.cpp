#include "vexo_calling/contracts/call_id.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

CallId::CallId(const QString &value) : value_(contracts_text::trimmed(value)) {
    if (value_.isEmpty())
        throw ArgumentError(QStringLiteral("Call ID must not be empty."), QStringLiteral("value"),
                            ArgumentError::quoted(value));
}

}  // namespace vexo
