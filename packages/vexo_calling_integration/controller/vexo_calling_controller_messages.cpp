// The calling controller's side of the application messages: the ones received are de-duplicated,
// dispatched by action and, when they describe a call, matched to it and applied to its context,
// or kept for a while until their call appears; the ones sent tell others about a transfer, answer
// a status command, or ask a supervisor for help.

#include <variant>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"

namespace vexo {
namespace {

const QString offeringAgentSource = QStringLiteral("offering-agent");

std::optional<QString> present(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = text::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The envelope's message id when it has one, else what the SIP layer tells the MESSAGE apart by.
QString messageKeyOf(const VexoCallingMessage &message, const IncomingCallingMessage &received) {
    if (const auto id = present(envelopeOf(message).messageId)) return *id;
    return incomingMessageDeduplicationKey(received);
}

const VexoPartyReference *partyOf(const VexoCallContext &context) {
    if (context.connectedParty()) return &*context.connectedParty();
    if (context.initialParty()) return &*context.initialParty();
    return nullptr;
}

// What applying a message can change.
bool sameApplication(const VexoCallContext &left, const VexoCallContext &right) {
    return left.connectedParty() == right.connectedParty() && left.displayInfo() == right.displayInfo() &&
           left.queueId() == right.queueId() && left.campaignId() == right.campaignId() &&
           left.campaignLid() == right.campaignLid() && left.customerId() == right.customerId() &&
           left.outboundId() == right.outboundId() && left.inboundId() == right.inboundId() &&
           left.awaitingRemoteParty() == right.awaitingRemoteParty();
}

template <class T>
async::Future<T> argumentFailure(const char *name) {
    return async::Future<T>::failed(
        ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(name)));
}

}  // namespace

// --- Receiving ---

void VexoCallingController::enqueueIncomingMessage(const IncomingCallingMessage &received) {
    if (disposed_) return;
    (void)messageChain_.run([this, received] { return processChained(received); });
}

void VexoCallingController::handleMessageStreamError(const async::AsyncError &error) {
    if (disposed_) return;
    emitIntegrationIssue(messageStreamFailedCode, messageStreamFailedMessage, error.exception, {});
}

async::Future<void> VexoCallingController::processChained(IncomingCallingMessage received) {
    const auto alive = alive_.token();
    if (disposed_) co_return;
    try {
        auto processing = processMessage(std::move(received));
        co_await processing;
    } catch (...) {
        if (alive && !disposed_)
            emitIntegrationIssue(messageProcessingFailedCode, messageProcessingFailedMessage,
                                 std::current_exception(), {});
    }
}

async::Future<void> VexoCallingController::processMessage(IncomingCallingMessage received) {
    const VexoCallingMessage message = codec_.decode(received.body());
    const QString key = messageKeyOf(message, received);
    const DateTime &at = received.receivedAt();
    if (seenMessageKeys_.contains(key)) {
        emitDisposition(at);
        co_return;
    }
    seenMessageKeys_.insert(key);
    seenMessageOrder_.push_back(key);
    if (seenMessageOrder_.size() > seenMessageKeyLimit) {
        seenMessageKeys_.erase(seenMessageOrder_.front());
        seenMessageOrder_.pop_front();
    }
    if (std::holds_alternative<VexoOfferingAgentMessage>(message))
        emitIntegrationEvent(VexoApplicationSipMessageReceivedEvent{.occurredAt = at});

    if (const auto *invalid = std::get_if<VexoInvalidCallingMessage>(&message)) {
        emitDisposition(at);
        emitIssue(
            {.occurredAt = scheduler_.now(),
             .source = VexoCallingIssueSource::integration,
             .failure = CallingFailure(messageInvalidCode, CallingFailureKind::internal, invalid->reason,
                                       true, TextMap{{QStringLiteral("error"), received.body()}})});
    } else if (std::holds_alternative<VexoUnknownCallingMessage>(message)) {
        emitDisposition(at);
    } else if (const auto *sos = std::get_if<VexoSosMessage>(&message)) {
        emitIntegrationEvent(VexoSosMessageEvent{.occurredAt = at, .message = *sos, .received = received});
    } else if (std::holds_alternative<VexoTalkMessage>(message)) {
        emitIntegrationEvent(VexoTalkMessageEvent{.occurredAt = at});
    } else if (const auto *ack = std::get_if<VexoOperatorStatusAcknowledgementMessage>(&message)) {
        emitIntegrationEvent(
            VexoOperatorStatusAcknowledgementEvent{.occurredAt = at, .message = *ack, .received = received});
    } else if (const auto *command = std::get_if<VexoOperatorStatusMessage>(&message)) {
        emitIntegrationEvent(
            VexoOperatorStatusCommandEvent{.occurredAt = at, .message = *command, .received = received});
    } else {
        auto applying = correlateAndApply(message, received, /*queue=*/true, /*report=*/true);
        co_await applying;
    }
}

void VexoCallingController::emitDisposition(const DateTime &at) {
    emitIntegrationEvent(VexoCallingMessageDispositionEvent{.occurredAt = at});
}

async::Future<bool> VexoCallingController::correlateAndApply(VexoCallingMessage message,
                                                             IncomingCallingMessage received, bool queue,
                                                             bool report) {
    const auto result = correlator_.correlate(contexts_, message, client_.snapshot(), received);
    if (const auto *matched = std::get_if<VexoCallCorrelationMatched>(&result)) {
        auto applying = applyMessage(matched->context, std::move(message), std::move(received));
        co_await applying;
        co_return true;
    }
    if (report) emitDisposition(received.receivedAt());
    if (queue) queueMessage(message, received);
    co_return false;
}

// --- Waiting for the call ---

void VexoCallingController::queueMessage(const VexoCallingMessage &message,
                                         const IncomingCallingMessage &received) {
    dropExpiredMessages();
    std::erase_if(pendingMessages_, [&received](const PendingMessage &pending) {
        return pending.received.id() == received.id();
    });
    while (pendingMessages_.size() >= pendingMessageLimit) {
        pendingMessages_.pop_front();
        emitDisposition(scheduler_.now());
    }
    pendingMessages_.push_back(
        {.message = message, .received = received, .expiresAt = scheduler_.now().add(pendingMessageLife)});
}

void VexoCallingController::dropExpiredMessages() {
    const DateTime now = scheduler_.now();
    std::size_t dropped = 0;
    std::erase_if(pendingMessages_, [&](const PendingMessage &pending) {
        if (pending.expiresAt > now) return false;
        ++dropped;
        return true;
    });
    for (std::size_t i = 0; i < dropped; ++i) emitDisposition(now);
}

void VexoCallingController::retryPendingMessages() {
    if (pendingMessages_.empty() || disposed_) return;
    (void)messageChain_.run([this] { return retryChained(); });
}

async::Future<void> VexoCallingController::retryChained() {
    const auto alive = alive_.token();
    if (disposed_) co_return;
    try {
        dropExpiredMessages();
        const std::deque<PendingMessage> waiting = pendingMessages_;
        for (const PendingMessage &pending : waiting) {
            auto applying =
                correlateAndApply(pending.message, pending.received, /*queue=*/false, /*report=*/false);
            const bool applied = co_await applying;
            if (!alive || disposed_) co_return;
            if (!applied) continue;
            std::erase_if(pendingMessages_, [&pending](const PendingMessage &entry) {
                return entry.received.id() == pending.received.id();
            });
        }
    } catch (...) {
        if (alive && !disposed_)
            emitIntegrationIssue(pendingRetryFailedCode, pendingRetryFailedMessage, std::current_exception(),
                                 {});
    }
}

// --- Applying to the call ---

async::Future<void> VexoCallingController::applyMessage(VexoCallContext matched, VexoCallingMessage message,
                                                        IncomingCallingMessage received) {
    const auto alive = alive_.token();
    const CallId callId = matched.callId();
    const auto found = contexts_.find(callId);
    const VexoCallContext current = found != contexts_.end() ? found->second : matched;

    std::optional<VexoCallContext> next;
    if (const auto *offering = std::get_if<VexoOfferingAgentMessage>(&message)) {
        auto applying = applyOfferingAgent(callId, current, *offering);
        next = co_await applying;
    } else if (const auto *transfer = std::get_if<VexoAttendedTransferCallDataMessage>(&message)) {
        auto applying = applyTransferData(callId, current, *transfer);
        next = co_await applying;
    }
    if (!alive || disposed_ || !next || sameApplication(*next, current)) co_return;
    // The call ended while the directory was asked: there is nothing left to change.
    if (!contexts_.contains(callId)) co_return;
    contexts_.insert_or_assign(callId, *next);
    displayInfo_.insert_or_assign(callId, next->displayInfo());
    // What the message said is what the directory would be asked about: it need not be asked again.
    if (const auto key = vexoCallEnrichmentKey(*next)) enrichmentKeys_.insert_or_assign(callId, *key);
    emitIntegrationEvent(VexoCallContextChangedEvent{.occurredAt = received.receivedAt()});
    refresh();
}

async::Future<VexoCallContext> VexoCallingController::applyOfferingAgent(CallId callId,
                                                                         VexoCallContext current,
                                                                         VexoOfferingAgentMessage message) {
    const std::optional<QString> queue = present(message.queue) ? present(message.queue) : current.queueId();
    const std::optional<QString> trimmedQueue = present(queue);
    auto resolvingAgent = resolveParty(callId, VexoPartyReference{.kind = VexoPartyKind::user,
                                                                  .id = message.agentId,
                                                                  .phone = message.phone,
                                                                  .agentId = message.agentId,
                                                                  .queueId = queue,
                                                                  .campaignId = current.campaignId(),
                                                                  .campaignLid = current.campaignLid(),
                                                                  .customerId = current.customerId(),
                                                                  .outboundId = current.outboundId(),
                                                                  .inboundId = current.inboundId()});
    const auto [agent, agentAnswered] = co_await resolvingAgent;
    (void)agentAnswered;
    std::optional<QString> queueName;
    if (trimmedQueue) {
        auto resolvingQueue = resolveParty(
            callId,
            VexoPartyReference{.kind = VexoPartyKind::queue, .id = trimmedQueue, .queueId = trimmedQueue});
        const auto [queueParty, queueAnswered] = co_await resolvingQueue;
        (void)queueAnswered;
        queueName = queueParty.displayName;
    }
    auto resolvingCampaign = resolveCampaign(current);
    const auto campaign = co_await resolvingCampaign;

    VexoCallDisplayInfo shown = VexoCallDisplayInfo::merge(
        VexoCallDisplayInfo::fromParty(agent, offeringAgentSource),
        {.queueId = trimmedQueue, .queueName = queueName, .source = offeringAgentSource});
    shown = VexoCallDisplayInfo::merge(
        shown, {.campaignId = campaign ? std::optional(campaign->campaignId) : std::nullopt,
                .campaignName = campaign ? campaign->name : std::nullopt,
                .campaignDirection = campaign ? campaign->direction : VexoCampaignDirection::unknown,
                .source = offeringAgentSource});
    co_return current.copyWith({.connectedParty = agent,
                                .displayInfo = VexoCallDisplayInfo::merge(current.displayInfo(), shown),
                                .queueId = trimmedQueue,
                                .awaitingRemoteParty = false});
}

async::Future<VexoCallContext> VexoCallingController::applyTransferData(
    CallId callId, VexoCallContext current, VexoAttendedTransferCallDataMessage message) {
    const auto userId = present(message.toId);
    const auto name = present(message.userName);
    VexoPartyReference party{
        .kind = userId ? VexoPartyKind::user : VexoPartyKind::external,
        .id = userId,
        .displayName = name ? name : (userId ? std::nullopt : present(message.phone)),
        .phone = present(message.phone),
        .sipId = message.toSipId,
        .agentId = userId ? (present(message.toSipId) ? present(message.toSipId) : userId) : std::nullopt,
        .queueId = message.queueId,
        .campaignId = message.campaignId,
        .campaignLid = message.campaignLid,
        .customerId = message.customerId,
        .outboundId = message.outboundId,
        .inboundId = message.inboundId};
    auto resolvingParty = resolveParty(callId, party);
    const auto [resolved, partyAnswered] = co_await resolvingParty;
    (void)partyAnswered;

    const auto senderId = present(message.fromId);
    auto resolvingSender = resolveParty(
        callId, VexoPartyReference{.kind = VexoPartyKind::user, .id = senderId, .sipId = senderId});
    const auto [sender, senderAnswered] = co_await resolvingSender;
    (void)senderAnswered;
    QString senderName = QStringLiteral("-");
    for (const auto &candidate : {sender.displayName, sender.phone, sender.id, senderId}) {
        if (const auto text = present(candidate)) {
            senderName = *text;
            break;
        }
    }

    std::optional<QString> queueName;
    if (const auto queueId = present(message.queueId)) {
        auto resolvingQueue = resolveParty(
            callId, VexoPartyReference{.kind = VexoPartyKind::queue, .id = queueId, .queueId = queueId});
        const auto [queueParty, queueAnswered] = co_await resolvingQueue;
        (void)queueAnswered;
        queueName = queueParty.displayName;
    }

    // The message's business ids replace the old ones, also where it leaves them out.
    VexoCallContext next({.callId = current.callId(),
                          .purpose = current.purpose(),
                          .target = current.target(),
                          .initialParty = current.initialParty(),
                          .connectedParty = resolved,
                          .signalingDialog = current.signalingDialog(),
                          .headers = current.headers(),
                          .displayInfo = current.displayInfo(),
                          .interactionId = current.interactionId(),
                          .queueId = message.queueId,
                          .campaignId = message.campaignId,
                          .campaignLid = message.campaignLid,
                          .customerId = message.customerId,
                          .outboundId = message.outboundId,
                          .inboundId = message.inboundId,
                          .parentUuidChannel = current.parentUuidChannel(),
                          .answerAfter = current.answerAfter(),
                          .awaitingRemoteParty = false});
    auto resolvingCampaign = resolveCampaign(next);
    const auto campaign = co_await resolvingCampaign;

    const QString &source = VexoCallDisplaySource::attendedTransferMessage;
    VexoCallDisplayInfo shown = VexoCallDisplayInfo::merge(VexoCallDisplayInfo::fromParty(resolved, source),
                                                           {.queueName = queueName,
                                                            .transferredById = senderId,
                                                            .transferredByName = senderName,
                                                            .source = source});
    shown = VexoCallDisplayInfo::merge(
        shown, {.campaignId = campaign ? std::optional(campaign->campaignId) : std::nullopt,
                .campaignName = campaign ? campaign->name : std::nullopt,
                .campaignDirection = campaign ? campaign->direction : VexoCampaignDirection::unknown,
                .source = source});
    co_return next.copyWith({.displayInfo = shown});
}

// --- Sending ---

async::Future<void> VexoCallingController::sendTransferFollowUp(
    std::optional<VexoCallContext> consultationContext, CallId primaryCallId,
    std::optional<VexoCallContext> primaryContext) {
    const auto alive = alive_.token();
    if (!consultationContext || !primaryContext) co_return;
    const auto planned = planner_.plan(*consultationContext, *primaryContext);
    for (const VexoPlannedCallingMessage &message : planned) {
        try {
            auto sending = client_.messages().send(CallingMessageRequest(
                message.target, codec_.encode(message.message), applicationMessageContentType));
            co_await sending;
        } catch (...) {
            if (!alive) co_return;
            emitIntegrationIssue(transferFollowUpFailedCode, transferFollowUpFailedMessage,
                                 std::current_exception(), primaryCallId);
        }
        if (!alive) co_return;
    }
    emitIntegrationEvent(VexoTransferFollowUpEvent{.occurredAt = scheduler_.now()});
}

async::Future<CallingMessageReceipt> VexoCallingController::sendStatusAcknowledgement(
    VexoOperatorStatusMessage command, QString operatorId) {
    const auto managerId = present(command.managerId);
    if (!managerId || !present(command.requestId)) {
        return async::Future<CallingMessageReceipt>::failed(CallingException::of(
            statusAckMissingCorrelationCode, CallingFailureKind::invalidState,
            QStringLiteral("A status acknowledgement requires managerId and requestId.")));
    }
    const VexoOperatorStatusAcknowledgementMessage acknowledgement{
        .envelope = {.action = VexoCallingMessageAction::answeredChangeStatus,
                     .version = 1,
                     .messageId =
                         QStringLiteral("status-ack-%1").arg(scheduler_.now().microsecondsSinceEpoch()),
                     .interactionId = command.envelope.interactionId},
        .body = QStringLiteral("COMPLETED"),
        .state = command.state,
        .managerId = managerId,
        .operatorId = operatorId,
        .requestId = command.requestId,
    };
    try {
        return client_.messages().send(CallingMessageRequest(CallingMessageAddress(*managerId),
                                                             codec_.encode(acknowledgement),
                                                             applicationMessageContentType));
    } catch (...) {
        return async::Future<CallingMessageReceipt>::failed(std::current_exception());
    }
}

async::Future<CallingMessageReceipt> VexoCallingController::sendSosMessage(VexoSosMessageRequest request) {
    const QString recipientId = text::trim(request.recipientId);
    const QString operatorId = text::trim(request.operatorId);
    const QString body = text::trim(request.body);
    const QString messageId = text::trim(request.messageId);
    const QString requestId = text::trim(request.requestId);
    if (recipientId.isEmpty()) return argumentFailure<CallingMessageReceipt>("recipientId");
    if (operatorId.isEmpty()) return argumentFailure<CallingMessageReceipt>("operatorId");
    if (body.isEmpty()) return argumentFailure<CallingMessageReceipt>("body");
    if (messageId.isEmpty()) return argumentFailure<CallingMessageReceipt>("messageId");
    if (requestId.isEmpty()) return argumentFailure<CallingMessageReceipt>("requestId");

    const std::optional<VexoCallContext> &context = request.context;
    std::optional<QString> phone;
    if (context) {
        phone = present(context->displayInfo().phone);
        if (const VexoPartyReference *party = partyOf(*context); !phone && party)
            phone = present(party->phone);
        if (!phone && context->target()) phone = present(context->target()->address());
    }
    const std::optional<QString> callId = context ? std::optional(context->callId().value()) : std::nullopt;
    const VexoSosMessage message{
        .envelope = {.action = VexoCallingMessageAction::sos,
                     .version = 1,
                     .messageId = messageId,
                     .interactionId = context ? context->interactionId() : std::nullopt,
                     .relatedCallId = callId},
        .id = messageId,
        .callId = callId,
        .body = body,
        .managerId = recipientId,
        .operatorId = operatorId,
        .senderId = operatorId,
        .queueId = context ? context->queueId() : std::nullopt,
        .campaignId = context ? context->campaignId() : std::nullopt,
        .customerId = context ? context->customerId() : std::nullopt,
        .phone = phone,
        .requestId = requestId,
        .sentAt = request.sentAt,
    };
    try {
        return client_.messages().send(CallingMessageRequest(
            CallingMessageAddress(recipientId), codec_.encode(message), applicationMessageContentType));
    } catch (...) {
        return async::Future<CallingMessageReceipt>::failed(std::current_exception());
    }
}

}  // namespace vexo
