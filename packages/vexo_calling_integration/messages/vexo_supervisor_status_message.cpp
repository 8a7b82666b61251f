#include "vexo_calling_integration/messages/vexo_supervisor_status_message.h"

#include "platform/text/text.h"
#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

namespace vexo {
namespace {

const QString statusMessagePrefix = QStringLiteral("supervisor.status_message_");

CallingException tooLarge(const QString &field, qsizetype maximum, qsizetype actual) {
    TextMap details;
    details.insert(QStringLiteral("field"), field);
    details.insert(QStringLiteral("maximumBytes"), QString::number(maximum));
    details.insert(QStringLiteral("actualBytes"), QString::number(actual));
    return CallingException(CallingFailure(
        VexoSupervisorStatusMessageCommand::payloadTooLargeCode, CallingFailureKind::invalidState,
        QStringLiteral("%1 must not exceed %2 UTF-8 bytes.").arg(field).arg(maximum), false,
        std::move(details)));
}

void checkId(const QString &field, const QString &value) {
    if (value.isEmpty()) {
        TextMap details;
        details.insert(QStringLiteral("field"), field);
        throw CallingException(CallingFailure(
            VexoSupervisorStatusMessageCommand::invalidPayloadCode, CallingFailureKind::invalidState,
            field + QStringLiteral(" must not be empty."), false, std::move(details)));
    }
    const qsizetype bytes = value.toUtf8().size();
    if (bytes > VexoSupervisorStatusMessageCommand::maximumIdBytes)
        throw tooLarge(field, VexoSupervisorStatusMessageCommand::maximumIdBytes, bytes);
}

QString codeForKind(CallingFailureKind kind) {
    switch (kind) {
        case CallingFailureKind::authentication:
            return QStringLiteral("supervisor.status_message_authorization_rejected");
        case CallingFailureKind::timeout:
            return QStringLiteral("supervisor.status_message_timeout");
        case CallingFailureKind::rejected:
            return VexoSupervisorStatusMessageSender::rejectedCode;
        default:
            return VexoSupervisorStatusMessageSender::transportFailedCode;
    }
}

}  // namespace

QString stateTextOf(VexoSupervisorStatusMessageStatus status) {
    switch (status) {
        case VexoSupervisorStatusMessageStatus::available:
            return QStringLiteral("available");
        case VexoSupervisorStatusMessageStatus::onBreak:
            return QStringLiteral("on break");
        case VexoSupervisorStatusMessageStatus::notDisturb:
            return QStringLiteral("not disturb");
        case VexoSupervisorStatusMessageStatus::blocked:
            return QStringLiteral("blocked");
        case VexoSupervisorStatusMessageStatus::offline:
            return QStringLiteral("offline");
    }
    return QStringLiteral("offline");
}

VexoRequestedOperatorStatus requestedStatusOf(VexoSupervisorStatusMessageStatus status) {
    switch (status) {
        case VexoSupervisorStatusMessageStatus::available:
            return VexoRequestedOperatorStatus::available;
        case VexoSupervisorStatusMessageStatus::onBreak:
            return VexoRequestedOperatorStatus::onBreak;
        case VexoSupervisorStatusMessageStatus::notDisturb:
            return VexoRequestedOperatorStatus::notDisturb;
        case VexoSupervisorStatusMessageStatus::blocked:
            return VexoRequestedOperatorStatus::blocked;
        case VexoSupervisorStatusMessageStatus::offline:
            return VexoRequestedOperatorStatus::offline;
    }
    return VexoRequestedOperatorStatus::unknown;
}

VexoSupervisorStatusMessageCommand::VexoSupervisorStatusMessageCommand(QString operatorId, QString managerId,
                                                                       QString requestId, QString body)
    : operatorId_(std::move(operatorId)),
      managerId_(std::move(managerId)),
      requestId_(std::move(requestId)),
      body_(std::move(body)) {}

VexoSupervisorStatusMessageCommand VexoSupervisorStatusMessageCommand::create(
    const QString &managerId, const QString &operatorId, const QString &requestId,
    VexoSupervisorStatusMessageStatus status) {
    QString operatorValue = text::trim(text::toLowerCase(operatorId));
    QString managerValue = text::trim(managerId);
    QString requestValue = text::trim(requestId);
    checkId(QStringLiteral("operatorId"), operatorValue);
    checkId(QStringLiteral("managerId"), managerValue);
    checkId(QStringLiteral("requestId"), requestValue);
    const VexoOperatorStatusMessage message{
        .envelope = {.action = VexoCallingMessageAction::updateStatus},
        .state = stateTextOf(status),
        .managerId = managerValue,
        .operatorId = operatorValue,
        .requestId = requestValue,
    };
    QString body = VexoCallingMessageCodec().encode(message);
    const qsizetype bytes = body.toUtf8().size();
    if (bytes > maximumBodyBytes) throw tooLarge(QStringLiteral("body"), maximumBodyBytes, bytes);
    return VexoSupervisorStatusMessageCommand(std::move(operatorValue), std::move(managerValue),
                                              std::move(requestValue), std::move(body));
}

CallingFailure supervisorStatusMessageFailure(const CallingFailure &failure) {
    if (failure.code().startsWith(statusMessagePrefix)) return failure;
    TextMap details;
    details.insert(QStringLiteral("kind"), wireName(failure.kind()));
    details.insert(QStringLiteral("causeCode"), failure.code());
    if (failure.details().contains(QStringLiteral("statusCode")))
        details.insert(QStringLiteral("statusCode"), failure.details().value(QStringLiteral("statusCode")));
    return CallingFailure(codeForKind(failure.kind()), failure.kind(), failure.message(),
                          failure.recoverable(), std::move(details));
}

async::Future<VexoSupervisorStatusMessageResult> VexoSupervisorStatusMessageSender::send(
    VexoSupervisorStatusMessageCommand command) {
    if (busy_) {
        return async::Future<VexoSupervisorStatusMessageResult>::failed(
            CallingException::of(busyCode, CallingFailureKind::invalidState,
                                 QStringLiteral("A supervisor status MESSAGE is already in progress.")));
    }
    if (channel_.availability() != CallingMessageChannelAvailability::ready) {
        return async::Future<VexoSupervisorStatusMessageResult>::failed(
            CallingException::of(transportFailedCode, CallingFailureKind::registration,
                                 QStringLiteral("SIP registration is required to change operator status.")));
    }
    busy_ = true;
    return run(std::move(command));
}

async::Future<VexoSupervisorStatusMessageResult> VexoSupervisorStatusMessageSender::run(
    VexoSupervisorStatusMessageCommand command) {
    // Busy was set by send(); every way out of here clears it, while the sender lives.
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        auto sending = channel_.send(
            CallingMessageRequest(CallingMessageAddress(command.operatorId()), command.body(), contentType));
        const CallingMessageReceipt receipt = co_await sending;
        if (receipt.statusCode != 200) {
            TextMap details;
            details.insert(QStringLiteral("statusCode"), QString::number(receipt.statusCode));
            throw CallingException(CallingFailure(
                rejectedCode, CallingFailureKind::rejected,
                QStringLiteral("Supervisor status MESSAGE returned unexpected successful status %1.")
                    .arg(receipt.statusCode),
                false, std::move(details)));
        }
    } catch (const CallingException &exception) {
        failure =
            std::make_exception_ptr(CallingException(supervisorStatusMessageFailure(exception.failure())));
    } catch (...) {
        failure = std::make_exception_ptr(
            CallingException::of(internalErrorCode, CallingFailureKind::internal,
                                 QStringLiteral("The supervisor status MESSAGE could not be sent.")));
    }
    if (alive) busy_ = false;
    if (failure) std::rethrow_exception(failure);
    co_return VexoSupervisorStatusMessageResult{};
}

}  // namespace vexo
