#include "vexo_calling/contracts/incoming_calling_message.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/message_content_type.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

IncomingCallingMessage::IncomingCallingMessage(Fields fields) : f_(std::move(fields)) {
    const QString id = contracts_text::trimmed(f_.id);
    if (id.isEmpty()) {
        throw ArgumentError(QStringLiteral("Message ID must not be empty."), QStringLiteral("id"),
                            ArgumentError::quoted(f_.id));
    }
    f_.id = id;
    f_.contentType = checkedMessageContentType(f_.contentType);
}

}  // namespace vexo
