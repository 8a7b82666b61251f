#pragma once

// The SOS chat between an operator and the supervisor, as values: the delivery state of one
// message, the call a message refers to, the message itself, the chat at one moment and the
// draft the operator is about to send. The transport that carries them (SIP MESSAGE) and the
// store that keeps them belong to the operator workspace; these values only fix what each field
// means, so that both fill them alike.
//
//     OperatorSosMessage sent({.messageId = "sos-u1-1", .body = "Help", .sentAt = now,
//                              .deliveryState = OperatorSosDeliveryState::pending, .read = true});
//     sent.withDeliveryState(OperatorSosDeliveryState::failed, "sos.timeout");
//     OperatorSosChatSnapshot({sent}).unreadCount();   // 0
//
// A message compares by identity (no value equality); the constructors trim the message id and
// the bodies and refuse blank ones. Values are immutable and may be copied to any thread.

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class OperatorSosDeliveryState { pending, sent, received, failed };

template <>
struct ClientEnumNames<OperatorSosDeliveryState> {
    static constexpr std::string_view type = "OperatorSosDeliveryState";
    static constexpr std::array<std::string_view, 4> values{"pending", "sent", "received", "failed"};
};

// Copied as it arrives; no checks.
struct OperatorSosCallContext {
    std::optional<QString> phone = {};
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};

    friend bool operator==(const OperatorSosCallContext &, const OperatorSosCallContext &) = default;
};

struct OperatorSosMessageFields {
    QString messageId = {};
    std::optional<QString> requestId = {};
    QString body = {};
    std::optional<QString> senderId = {};
    std::optional<QString> operatorId = {};
    std::optional<QString> managerId = {};
    DateTime sentAt = {};
    bool incoming = false;
    OperatorSosDeliveryState deliveryState = OperatorSosDeliveryState::pending;
    bool read = false;
    OperatorSosCallContext callContext = {};
    std::optional<QString> failureCode = {};
};

class OperatorSosMessage {
public:
    // Trims the message id and the body; ArgumentError("Must not be empty.", "messageId") on a
    // blank id (a blank body is allowed).
    explicit OperatorSosMessage(OperatorSosMessageFields fields);

    const QString &messageId() const { return fields_.messageId; }
    const std::optional<QString> &requestId() const { return fields_.requestId; }
    const QString &body() const { return fields_.body; }
    const std::optional<QString> &senderId() const { return fields_.senderId; }
    const std::optional<QString> &operatorId() const { return fields_.operatorId; }
    const std::optional<QString> &managerId() const { return fields_.managerId; }
    const DateTime &sentAt() const { return fields_.sentAt; }
    bool incoming() const { return fields_.incoming; }
    OperatorSosDeliveryState deliveryState() const { return fields_.deliveryState; }
    bool read() const { return fields_.read; }
    const OperatorSosCallContext &callContext() const { return fields_.callContext; }
    const std::optional<QString> &failureCode() const { return fields_.failureCode; }

    OperatorSosMessage asRead() const;
    // The failure code is the one given: an earlier one is dropped when none is.
    OperatorSosMessage withDeliveryState(OperatorSosDeliveryState state,
                                         std::optional<QString> failureCode = {}) const;

private:
    OperatorSosMessageFields fields_;
};

class OperatorSosChatSnapshot {
public:
    OperatorSosChatSnapshot() = default;
    explicit OperatorSosChatSnapshot(QList<OperatorSosMessage> messages) : messages_(std::move(messages)) {}

    // In the order the store keeps them.
    const QList<OperatorSosMessage> &messages() const { return messages_; }
    // Incoming messages the operator has not seen.
    int unreadCount() const;

private:
    QList<OperatorSosMessage> messages_;
};

class OperatorSosDraft {
public:
    // Trims the body; ArgumentError("Must not be empty.", "body") on a blank one.
    explicit OperatorSosDraft(const QString &body);
    const QString &body() const { return body_; }

private:
    QString body_;
};

}  // namespace vexo
