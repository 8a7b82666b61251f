#pragma once

// A supervisor changes an operator's work status by an "UpdateStatus" MESSAGE sent to the operator.
// The command is validated when built: the operator id trimmed and lower-cased, the manager and
// request ids trimmed, each not empty and at most 256 UTF-8 bytes, the body at most 4096. The
// sender sends one command at a time and accepts only a final 200; every failure it gives is a
// CallingException whose code begins with "supervisor.status_message_".
//
//     const auto command = VexoSupervisorStatusMessageCommand::create(
//         "manager-1", " Op7 ", "request-1", VexoSupervisorStatusMessageStatus::onBreak);
//     VexoSupervisorStatusMessageSender sender(client.messages());
//     co_await sender.send(command);   // a MESSAGE to "op7"

#include <QString>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/calling_message_channel.h"
#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

enum class VexoSupervisorStatusMessageStatus { available, onBreak, notDisturb, blocked, offline };

// The status text written as "state", which the receiving side reads back as the same status.
QString stateTextOf(VexoSupervisorStatusMessageStatus status);
VexoRequestedOperatorStatus requestedStatusOf(VexoSupervisorStatusMessageStatus status);

class VexoSupervisorStatusMessageCommand {
public:
    static inline const QString invalidPayloadCode =
        QStringLiteral("supervisor.status_message_invalid_payload");
    static inline const QString payloadTooLargeCode =
        QStringLiteral("supervisor.status_message_payload_too_large");
    static constexpr qsizetype maximumIdBytes = 256;
    static constexpr qsizetype maximumBodyBytes = 4096;

    // Throws CallingException (invalidState, not recoverable) with the details "field" and, when too
    // large, "maximumBytes" and "actualBytes".
    static VexoSupervisorStatusMessageCommand create(const QString &managerId, const QString &operatorId,
                                                     const QString &requestId,
                                                     VexoSupervisorStatusMessageStatus status);

    const QString &operatorId() const { return operatorId_; }
    const QString &managerId() const { return managerId_; }
    const QString &requestId() const { return requestId_; }
    // The encoded "UpdateStatus" message.
    const QString &body() const { return body_; }

private:
    VexoSupervisorStatusMessageCommand(QString operatorId, QString managerId, QString requestId,
                                       QString body);

    QString operatorId_;
    QString managerId_;
    QString requestId_;
    QString body_;
};

// A send that the operator's client accepted; it carries nothing else.
struct VexoSupervisorStatusMessageResult {
    friend bool operator==(const VexoSupervisorStatusMessageResult &,
                           const VexoSupervisorStatusMessageResult &) = default;
};

// A failure of a status MESSAGE in the sender's terms: one of its own passes unchanged, any other
// becomes the code of its kind with the same kind, text and recoverable flag, and the details
// "kind", "causeCode" and, when the cause has one, "statusCode".
CallingFailure supervisorStatusMessageFailure(const CallingFailure &failure);

class VexoSupervisorStatusMessageSender {
public:
    static inline const QString busyCode = QStringLiteral("supervisor.status_message_busy");
    static inline const QString transportFailedCode =
        QStringLiteral("supervisor.status_message_transport_failed");
    static inline const QString rejectedCode = QStringLiteral("supervisor.status_message_rejected");
    static inline const QString internalErrorCode =
        QStringLiteral("supervisor.status_message_internal_error");
    static inline const QString contentType = QStringLiteral("application/json");

    // The channel must outlive the sender.
    explicit VexoSupervisorStatusMessageSender(CallingMessageChannel &channel) : channel_(channel) {}

    CallingMessageChannelAvailability availability() const { return channel_.availability(); }
    bool isBusy() const { return busy_; }
    async::Future<VexoSupervisorStatusMessageResult> send(VexoSupervisorStatusMessageCommand command);

private:
    async::Future<VexoSupervisorStatusMessageResult> run(VexoSupervisorStatusMessageCommand command);

    CallingMessageChannel &channel_;
    bool busy_ = false;
    async::Alive alive_;
};

}  // namespace vexo
