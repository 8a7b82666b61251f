#include "vexo_client_contracts/operator/operator_sos.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

QString requireText(const QString &value, const char *name) {
    QString trimmed = text::trim(value);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(name));
    return trimmed;
}

}  // namespace

OperatorSosMessage::OperatorSosMessage(OperatorSosMessageFields fields) : fields_(std::move(fields)) {
    fields_.messageId = requireText(fields_.messageId, "messageId");
    fields_.body = text::trim(fields_.body);
}

OperatorSosMessage OperatorSosMessage::asRead() const {
    OperatorSosMessageFields fields = fields_;
    fields.read = true;
    return OperatorSosMessage(std::move(fields));
}

OperatorSosMessage OperatorSosMessage::withDeliveryState(OperatorSosDeliveryState state,
                                                         std::optional<QString> failureCode) const {
    OperatorSosMessageFields fields = fields_;
    fields.deliveryState = state;
    fields.failureCode = std::move(failureCode);
    return OperatorSosMessage(std::move(fields));
}

int OperatorSosChatSnapshot::unreadCount() const {
    int count = 0;
    for (const OperatorSosMessage &message : messages_) {
        if (message.incoming() && !message.read()) ++count;
    }
    return count;
}

OperatorSosDraft::OperatorSosDraft(const QString &body) : body_(requireText(body, "body")) {}

}  // namespace vexo
