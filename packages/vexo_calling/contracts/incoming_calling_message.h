#pragma once

// A SIP MESSAGE received by the SIP worker. The identifier (the MESSAGE's Call-ID) and the content
// type are trimmed and must not be blank, the identifier checked first. The related dialog is
// present only when both From and To carried a tag.
//
//     IncomingCallingMessage message({.id = callId, .sender = from, .body = body,
//                                     .contentType = "text/plain", .receivedAt = now});

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_message_address.h"
#include "vexo_calling/contracts/signaling_dialog_id.h"
#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

class IncomingCallingMessage {
public:
    struct Fields {
        QString id;
        CallingMessageAddress sender;
        std::optional<CallingMessageAddress> recipient = {};
        QString body;
        QString contentType;
        DateTime receivedAt;
        SignalingHeaders headers = {};
        std::optional<SignalingDialogId> relatedDialog = {};

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Throws ArgumentError (id): "Message ID must not be empty.", then (contentType): "Message
    // content type must not be empty.".
    explicit IncomingCallingMessage(Fields fields);

    const QString &id() const { return f_.id; }
    const CallingMessageAddress &sender() const { return f_.sender; }
    const std::optional<CallingMessageAddress> &recipient() const { return f_.recipient; }
    const QString &body() const { return f_.body; }
    const QString &contentType() const { return f_.contentType; }
    const DateTime &receivedAt() const { return f_.receivedAt; }
    const SignalingHeaders &headers() const { return f_.headers; }
    const std::optional<SignalingDialogId> &relatedDialog() const { return f_.relatedDialog; }

    friend bool operator==(const IncomingCallingMessage &, const IncomingCallingMessage &) = default;

private:
    Fields f_;
};

}  // namespace vexo
