#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"

#include "platform/errors/errors.h"

namespace vexo {

void SipReinviteResponseCache::registerReinvite(AckBuilder ackBuilder, const SipMessage &request) {
    if (contexts_.size() >= maxEntries)
        throw StateError(QStringLiteral("Too many retained re-INVITE responses."));
    auto key = SipTransactionKey::fromMessage(request);
    auto context = std::make_shared<ResponseContext>(
        ResponseContext{request, key, std::move(ackBuilder), true, std::nullopt, scheduler_.now(), nullptr});
    // An entry replaced under the same key takes its timer with it.
    contexts_.insert(key, context);
    scheduleExpiry(context, awaitingFinalRetention);
}

void SipReinviteResponseCache::scheduleExpiry(const Context &context, Duration after) {
    if (context->expiryTask) context->expiryTask->cancel();
    context->expiresAt = scheduler_.now().add(after);
    context->expiryTask =
        scheduler_.schedule(after, alive_.guard([this, weak = std::weak_ptr<ResponseContext>(context)] {
            const Context entry = weak.lock();
            if (!entry) return;
            const auto found = contexts_.constFind(entry->transactionKey);
            if (found != contexts_.constEnd() && found.value() == entry)
                contexts_.remove(entry->transactionKey);
        }));
}

void SipReinviteResponseCache::markInactive(const SipMessage &request) {
    try {
        if (const Context context = contexts_.value(SipTransactionKey::fromMessage(request)))
            context->awaitingFinal = false;
    } catch (const std::exception &) {
        // A request that has no key was never registered.
    }
}

SipReinviteResponseCache::Context SipReinviteResponseCache::find(const SipMessage &response) const {
    try {
        const Context context = contexts_.value(SipTransactionKey::fromMessage(response));
        if (!context) return nullptr;
        const SipMessage &request = context->request;
        const SipCSeqValue cseq = response.cseq();
        if (response.callId() != request.callId() || cseq.sequence() != request.cseq().sequence() ||
            cseq.method() != QLatin1String("INVITE") || response.from().tag() != request.from().tag() ||
            response.to().tag() != request.to().tag()) {
            return nullptr;
        }
        return context;
    } catch (const std::exception &) {
        // Received traffic is not ours to vouch for: what cannot be matched is not ours.
        return nullptr;
    }
}

bool SipReinviteResponseCache::handleResponse(const SipMessage &response, const Deliver &deliver) {
    const SipStatusLine *status = response.statusLine();
    if (!status) return false;
    const Context context = find(response);
    if (!context) return false;
    const int code = status->statusCode();

    if (code < 200) return context->awaitingFinal && deliver(response);

    if (code >= 300) {
        if (!context->awaitingFinal || !deliver(response)) return false;
        context->awaitingFinal = false;
        // A 408 stays until it expires, so that its retransmissions are not taken again.
        if (code != 408) {
            const auto found = contexts_.constFind(context->transactionKey);
            if (found != contexts_.constEnd() && found.value() == context)
                contexts_.remove(context->transactionKey);
        }
        return true;
    }

    if (context->ack) {
        sendInBackground(*context->ack);
        return true;
    }
    QByteArray ack;
    try {
        ack = encoder_.encode(context->ackBuilder(response));
    } catch (const FormatError &) {
        return false;
    }
    context->ack = ack;
    context->ackBuilder = nullptr;
    scheduleExpiry(context, retention);
    bool delivered = false;
    if (context->awaitingFinal) delivered = deliver(response);
    context->awaitingFinal = false;
    // No attempt waits any more: the 2xx is acknowledged here, or the peer would go on repeating it.
    if (!delivered) sendInBackground(ack);
    return true;
}

async::Future<void> SipReinviteResponseCache::sendAck(const SipMessage &response) {
    const Context context = find(response);
    if (!context || !context->ack) {
        return async::Future<void>::failed(
            StateError(QStringLiteral("A successful re-INVITE has no retained ACK context.")));
    }
    try {
        return transport_.send(*context->ack);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
}

void SipReinviteResponseCache::sendInBackground(const QByteArray &bytes) {
    try {
        transport_.send(bytes).ignore();
    } catch (const std::exception &) {
        // Background ACKs are best effort: the peer repeats its 2xx and gets another.
    }
}

void SipReinviteResponseCache::clear() {
    for (const Context &context : std::as_const(contexts_)) {
        if (context->expiryTask) context->expiryTask->cancel();
    }
    contexts_.clear();
}

std::optional<DateTime> SipReinviteResponseCache::latestExpiry() const {
    std::optional<DateTime> latest;
    for (const Context &context : contexts_) {
        if (!latest || latest->difference(context->expiresAt) < Duration::zero()) latest = context->expiresAt;
    }
    return latest;
}

}  // namespace vexo
