#include "vexo_calling_integration/messages/vexo_call_message_correlator.h"

#include <functional>

#include "platform/text/text.h"

namespace vexo {
namespace {

std::optional<QString> key(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString normalized = text::toLowerCase(text::trim(*text));
    if (normalized.isEmpty()) return std::nullopt;
    return normalized;
}

bool equalsKey(const std::optional<QString> &text, const QString &wanted) {
    return key(text) == wanted;
}

using Candidates = std::vector<const VexoCallContext *>;

VexoCallCorrelationResult by(const QString &strategy, const Candidates &candidates,
                             const std::function<bool(const VexoCallContext &)> &matches) {
    Candidates found;
    for (const VexoCallContext *context : candidates)
        if (matches(*context)) found.push_back(context);
    if (found.empty()) return VexoCallCorrelationNotFound{.strategy = strategy};
    if (found.size() == 1) return VexoCallCorrelationMatched{.context = *found.front()};
    std::vector<CallId> callIds;
    for (const VexoCallContext *context : found) callIds.push_back(context->callId());
    return VexoCallCorrelationAmbiguous{.strategy = strategy, .callIds = std::move(callIds)};
}

bool isNotFound(const VexoCallCorrelationResult &result) {
    return std::holds_alternative<VexoCallCorrelationNotFound>(result);
}

std::optional<QString> dialogCallId(const VexoCallContext &context) {
    if (!context.signalingDialog()) return std::nullopt;
    return key(context.signalingDialog()->callId());
}

std::optional<QString> targetAddress(const VexoCallContext &context) {
    if (!context.target()) return std::nullopt;
    return context.target()->address();
}

// The texts a sender may name a call by: its parties' ids, what the screens show and the target.
std::vector<std::optional<QString>> fromIdTexts(const VexoCallContext &context) {
    std::vector<std::optional<QString>> texts;
    for (const auto &party : {context.initialParty(), context.connectedParty()}) {
        if (!party) continue;
        texts.push_back(party->id);
        texts.push_back(party->sipId);
        texts.push_back(party->agentId);
    }
    texts.push_back(context.displayInfo().userId);
    texts.push_back(context.displayInfo().sipId);
    texts.push_back(targetAddress(context));
    return texts;
}

bool namesFromId(const std::optional<QString> &text, const QString &fromId) {
    if (!text) return false;
    if (key(text) == fromId) return true;
    return vexoSipUserPart(*text) == fromId;
}

std::optional<QString> normalizedPhoneOf(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return vexoNormalizedPhone(*text);
}

VexoCallCorrelationResult correlateOfferingAgent(const VexoOfferingAgentMessage &offering,
                                                 const Candidates &candidates) {
    Candidates awaiting;
    for (const VexoCallContext *context : candidates)
        if (context->purpose() == VexoCallPurpose::queue && context->awaitingRemoteParty())
            awaiting.push_back(context);
    if (const auto queue = key(offering.queue)) {
        auto result =
            by(VexoCallMessageCorrelator::queueStrategy, awaiting, [&](const VexoCallContext &context) {
                return equalsKey(context.queueId(), *queue) || equalsKey(targetAddress(context), *queue);
            });
        if (!isNotFound(result)) return result;
    }
    if (const auto phone = normalizedPhoneOf(offering.phone)) {
        auto result =
            by(VexoCallMessageCorrelator::phoneStrategy, awaiting, [&](const VexoCallContext &context) {
                if (normalizedPhoneOf(targetAddress(context)) == phone) return true;
                return context.initialParty() && normalizedPhoneOf(context.initialParty()->phone) == phone;
            });
        if (!isNotFound(result)) return result;
    }
    return by(VexoCallMessageCorrelator::uniqueAwaitingQueueCallStrategy, awaiting,
              [](const VexoCallContext &) { return true; });
}

}  // namespace

QString incomingMessageDeduplicationKey(const IncomingCallingMessage &message) {
    std::optional<QString> callId = message.headers().valueOf(QStringLiteral("call-id"));
    if (!callId && message.relatedDialog()) callId = message.relatedDialog()->callId();
    const std::optional<QString> cseq = message.headers().valueOf(QStringLiteral("cseq"));
    if (!callId || !cseq) return message.id();
    const QString trimmedCallId = text::trim(*callId);
    const QString trimmedCseq = text::trim(*cseq);
    if (trimmedCallId.isEmpty() || trimmedCseq.isEmpty()) return message.id();
    return QStringLiteral("sip:") + trimmedCallId + u':' + trimmedCseq;
}

std::optional<QString> vexoSipUserPart(const QString &text) {
    QString value = text::toLowerCase(text::trim(text));
    const qsizetype open = value.indexOf(u'<');
    if (open >= 0) {
        const qsizetype close = value.indexOf(u'>', open + 1);
        if (close > open) value = value.mid(open + 1, close - open - 1);
    }
    if (value.startsWith(QStringLiteral("sips:"))) {
        value = value.mid(5);
    } else if (value.startsWith(QStringLiteral("sip:"))) {
        value = value.mid(4);
    }
    const qsizetype at = value.indexOf(u'@');
    if (at >= 0) value.truncate(at);
    const qsizetype parameters = value.indexOf(u';');
    if (parameters >= 0) value.truncate(parameters);
    value = text::trim(value);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<QString> vexoNormalizedPhone(const QString &text) {
    QString kept;
    for (const QChar c : text::trim(text)) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                             (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_' || u == u'+' ||
                             u == u'#' || u == u'*';
        if (allowed) kept.append(c);
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.toLower();
}

VexoCallCorrelationResult VexoCallMessageCorrelator::correlate(const std::vector<VexoCallContext> &contexts,
                                                               const VexoCallingMessage &message,
                                                               const CallingSnapshot &snapshot,
                                                               const IncomingCallingMessage &received) const {
    Candidates candidates;
    for (const VexoCallContext &context : contexts) {
        const auto call = snapshot.callById(context.callId());
        if (!call || call->state() == CallState::terminated || call->state() == CallState::failed) continue;
        candidates.push_back(&context);
    }
    const VexoCallingMessageEnvelope &envelope = envelopeOf(message);

    if (const auto related = key(envelope.relatedCallId)) {
        return by(relatedCallIdStrategy, candidates,
                  [&](const VexoCallContext &context) { return key(context.callId().value()) == related; });
    }
    if (const auto interaction = key(envelope.interactionId)) {
        return by(interactionIdStrategy, candidates, [&](const VexoCallContext &context) {
            return equalsKey(context.interactionId(), *interaction);
        });
    }
    std::optional<QString> signaling = key(envelope.signalingCallId);
    if (!signaling && received.relatedDialog()) signaling = key(received.relatedDialog()->callId());
    if (signaling) {
        return by(signalingCallIdStrategy, candidates,
                  [&](const VexoCallContext &context) { return dialogCallId(context) == signaling; });
    }
    if (const auto header = key(received.headers().valueOf(QStringLiteral("call-id")))) {
        auto result = by(signalingCallIdStrategy, candidates,
                         [&](const VexoCallContext &context) { return dialogCallId(context) == header; });
        if (!isNotFound(result)) return result;
    }
    if (const auto *transfer = std::get_if<VexoAttendedTransferCallDataMessage>(&message)) {
        const auto fromId = key(transfer->fromId);
        return by(fromIdStrategy, candidates, [&](const VexoCallContext &context) {
            if (!fromId) return false;
            for (const auto &text : fromIdTexts(context))
                if (namesFromId(text, *fromId)) return true;
            return false;
        });
    }
    if (const auto *offering = std::get_if<VexoOfferingAgentMessage>(&message))
        return correlateOfferingAgent(*offering, candidates);
    return VexoCallCorrelationNotFound{.strategy = unsupportedMessageStrategy};
}

VexoCallCorrelationResult VexoCallMessageCorrelator::correlate(
    const std::unordered_map<CallId, VexoCallContext> &contexts, const VexoCallingMessage &message,
    const CallingSnapshot &snapshot, const IncomingCallingMessage &received) const {
    std::vector<VexoCallContext> ordered;
    ordered.reserve(contexts.size());
    for (const auto &[callId, context] : contexts) ordered.push_back(context);
    return correlate(ordered, message, snapshot, received);
}

}  // namespace vexo
