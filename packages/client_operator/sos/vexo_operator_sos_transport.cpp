#include "client_operator/sos/vexo_operator_sos_transport.h"

#include <initializer_list>

#include "platform/async/scheduler.h"
#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {

namespace {

// The first of the values whose trimmed form is not blank, trimmed.
std::optional<QString> firstNonEmpty(std::initializer_list<const std::optional<QString> *> values) {
    for (const std::optional<QString> *value : values) {
        if (!value->has_value()) continue;
        const QString trimmed = (*value)->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return std::nullopt;
}

std::optional<QString> phoneOf(const std::optional<VexoPartyReference> &party) {
    return party ? party->phone : std::nullopt;
}

value::ValueMap detailsOf(const CallingFailure &failure) {
    std::vector<value::ValueMap::Entry> entries;
    for (const auto &[key, text] : failure.details()) entries.emplace_back(key, value::Value(text));
    return value::ValueMap(std::move(entries));
}

VexoClientFailure sendFailure(QString code, value::ValueMap details, std::exception_ptr cause) {
    return VexoClientFailure(std::move(code), VexoOperatorSosTransport::sendFailedMessage,
                             VexoOperatorSosTransport::sendOperation, VexoOperatorSosTransport::sendSource,
                             {.retryability = VexoClientFailureRetryability::safe,
                              .details = std::move(details),
                              .cause = cause,
                              .stackTrace = async::stackTraceOf(cause)});
}

}  // namespace

OperatorSosCallContext sosCallContextOf(const VexoCallContext &context) {
    const std::optional<QString> target =
        context.target() ? std::optional<QString>(context.target()->address()) : std::nullopt;
    const std::optional<QString> remote = phoneOf(context.connectedParty());
    const std::optional<QString> initial = phoneOf(context.initialParty());
    const std::optional<QString> &display = context.displayInfo().phone;
    // The remote party wins over the initial one only when it is known at all.
    const std::optional<QString> party = context.connectedParty() ? remote : initial;
    return {.phone = firstNonEmpty({&display, &party, &target}),
            .queueId = context.queueId(),
            .campaignId = context.campaignId()};
}

std::optional<VexoCallContext> sosCurrentCallContext(const VexoCallingController &controller) {
    const VexoCallContextMap contexts = controller.callContexts();
    for (const VexoCallCardSnapshot &card : controller.viewState().calls) {
        if (!card.connectedAt || card.endedAt) continue;
        if (const auto found = contexts.find(card.callId); found != contexts.end()) return found->second;
    }
    return std::nullopt;
}

OperatorSosMessage operatorSosMessageOf(const VexoSosMessageEvent &event) {
    const VexoSosMessage &sos = event.message;
    const std::optional<QString> received = event.received.id();
    const std::optional<QString> sender = event.received.sender().value();
    const std::optional<QString> body = firstNonEmpty({&sos.body});
    return OperatorSosMessage({
        .messageId =
            firstNonEmpty({&sos.id, &sos.envelope.messageId, &sos.requestId, &received}).value_or(QString()),
        .requestId = sos.requestId,
        .body = body.value_or(QStringLiteral("SOS")),
        .senderId = firstNonEmpty({&sos.senderId, &sender}),
        .operatorId = sos.operatorId,
        .managerId = sos.managerId,
        .sentAt = sos.sentAt.value_or(event.occurredAt),
        .incoming = true,
        .deliveryState = OperatorSosDeliveryState::received,
        .read = false,
        .callContext = {.phone = sos.phone, .queueId = sos.queueId, .campaignId = sos.campaignId},
        .failureCode = std::nullopt,
    });
}

VexoOperatorSosTransport::VexoOperatorSosTransport(VexoCallingController &controller)
    : controller_(controller) {
    subscription_ = controller_.integrationEvents().listen(
        alive_.guard([this](const VexoCallingIntegrationEvent &event) { handleEvent(event); }));
}

VexoOperatorSosTransport::~VexoOperatorSosTransport() = default;

void VexoOperatorSosTransport::handleEvent(const VexoCallingIntegrationEvent &event) {
    if (closed_) return;
    const auto *sos = std::get_if<VexoSosMessageEvent>(&event);
    if (sos == nullptr) return;
    publish(operatorSosMessageOf(*sos));
}

void VexoOperatorSosTransport::publish(const OperatorSosMessage &message) {
    if (!closed_) messages_.add(message);
}

async::Future<VexoClientResult<OperatorSosMessage>> VexoOperatorSosTransport::send(OperatorSosDraft draft,
                                                                                   QString recipientId,
                                                                                   QString operatorId) {
    const DateTime now = async::Scheduler::current().now();
    const QString micros = QString::number(now.microsecondsSinceEpoch());
    const QString messageId = QStringLiteral("sos-") + operatorId + QStringLiteral("-") + micros;
    const QString requestId = QStringLiteral("sos-request-") + micros;
    const std::optional<VexoCallContext> context = sosCurrentCallContext(controller_);
    const OperatorSosMessage pending({
        .messageId = messageId,
        .requestId = requestId,
        .body = draft.body(),
        .senderId = operatorId,
        .operatorId = operatorId,
        .managerId = recipientId,
        .sentAt = now,
        .incoming = false,
        .deliveryState = OperatorSosDeliveryState::pending,
        .read = true,
        .callContext = context ? sosCallContextOf(*context) : OperatorSosCallContext{},
    });
    publish(pending);

    const auto alive = alive_.token();
    // Built before the wait: GCC 12 mishandles a braced temporary inside a co_await expression.
    VexoSosMessageRequest request{.body = draft.body(),
                                  .context = context,
                                  .messageId = messageId,
                                  .operatorId = operatorId,
                                  .recipientId = recipientId,
                                  .requestId = requestId,
                                  .sentAt = now};
    async::Future<CallingMessageReceipt> sending = controller_.sendSosMessage(std::move(request));
    std::exception_ptr error;
    try {
        (void)co_await sending;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return VexoClientSuccess(pending.withDeliveryState(OperatorSosDeliveryState::sent));

    std::optional<VexoClientFailure> failure;
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        failure.emplace(sendFailure(exception.failure().code(), detailsOf(exception.failure()), error));
    } catch (...) {
        failure.emplace(sendFailure(sendFailedCode, {}, error));
    }
    if (alive) publish(pending.withDeliveryState(OperatorSosDeliveryState::failed, failure->code()));
    co_return VexoClientFailureResult(*failure);
}

async::Future<void> VexoOperatorSosTransport::close() {
    if (!closing_) {
        closed_ = true;
        subscription_.cancel().ignore();
        closing_ = messages_.close();
    }
    return *closing_;
}

}  // namespace vexo
