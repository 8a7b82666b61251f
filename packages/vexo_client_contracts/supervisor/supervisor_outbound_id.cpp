#include "vexo_client_contracts/supervisor/supervisor_outbound_id.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

QString requireOutboundText(const QString &text, const QString &field) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), field);
    return trimmed;
}

}  // namespace vexo
