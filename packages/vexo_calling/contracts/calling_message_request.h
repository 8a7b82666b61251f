#pragma once

// A text message to send as a SIP MESSAGE, and the receipt that proves the peer accepted it. The
// content type is trimmed and must not be blank (checked before the headers); the headers may not
// name what the SIP stack writes itself.
//
//     CallingMessageRequest request(CallingMessageAddress("sip:200@pbx"), body, "application/json");
//     CallingMessageReceipt receipt{.id = callId, .request = request, .completedAt = now, .statusCode = 200};

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_message_address.h"
#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

class CallingMessageRequest {
public:
    // Throws ArgumentError (contentType): "Message content type must not be empty.", then
    // (headers): "Transport-owned headers cannot be supplied by an application.".
    CallingMessageRequest(CallingMessageAddress recipient, QString body, const QString &contentType,
                          SignalingHeaders headers = {});

    const CallingMessageAddress &recipient() const { return recipient_; }
    const QString &body() const { return body_; }
    const QString &contentType() const { return contentType_; }
    const SignalingHeaders &headers() const { return headers_; }

    friend bool operator==(const CallingMessageRequest &, const CallingMessageRequest &) = default;

private:
    CallingMessageAddress recipient_;
    QString body_;
    QString contentType_;
    SignalingHeaders headers_;
};

struct CallingMessageReceipt {
    QString id;  // the Call-ID of the MESSAGE that was sent
    CallingMessageRequest request;
    DateTime completedAt;  // when the final 2xx arrived
    int statusCode = 200;
    std::optional<QString> reason = {};

    friend bool operator==(const CallingMessageReceipt &, const CallingMessageReceipt &) = default;
};

}  // namespace vexo
