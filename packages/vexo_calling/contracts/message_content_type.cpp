#include "vexo_calling/contracts/message_content_type.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

QString checkedMessageContentType(const QString &contentType) {
    QString trimmed = contracts_text::trimmed(contentType);
    if (trimmed.isEmpty()) {
        throw ArgumentError(QStringLiteral("Message content type must not be empty."),
                            QStringLiteral("contentType"), ArgumentError::quoted(contentType));
    }
    return trimmed;
}

}  // namespace vexo
