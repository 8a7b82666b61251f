#include "vexo_calling/sip_engine/auth/worker_calling_token_provider.h"

#include "vexo_calling/runtime_protocol/runtime_messages.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"

namespace vexo {
namespace {

const QString kStopped = QStringLiteral("Dynamic SIP token provider is stopped.");

SipAuthorizationException unavailable() {
    return SipAuthorizationException(QStringLiteral("Dynamic SIP token is unavailable."));
}

async::Future<SipTokenCredential> credentialFrom(async::Future<CallingAccessToken> pending) {
    // A co_await may not sit in a handler, so the outcome is carried out of the try block.
    std::optional<CallingAccessToken> token;
    try {
        token = co_await std::move(pending);
    } catch (...) {
    }
    if (!token) throw unavailable();
    try {
        co_return SipTokenCredential(QStringLiteral("Bearer"), token->token());
    } catch (...) {
        throw unavailable();
    }
}

}  // namespace

WorkerCallingTokenProvider::WorkerCallingTokenProvider(value::PortHandle hostPort,
                                                       CallingScheduler &scheduler)
    : hostPort_(std::move(hostPort)), scheduler_(scheduler) {}

WorkerCallingTokenProvider::~WorkerCallingTokenProvider() {
    stop();
}

async::Future<CallingAccessToken> WorkerCallingTokenProvider::requestToken(CallingTokenRequest request) {
    if (stopped_) return async::Future<CallingAccessToken>::failed(StateError(kStopped));

    const qint64 requestId = ++lastRequestId_;
    PendingRequest &pending = pending_[requestId];
    pending.generation = tokenGeneration_;
    auto result = pending.completion.future();
    pending.timeout = scheduler_.schedule(requestTimeout, [this, requestId] { expire(requestId); });

    hostPort_.send(encodeRuntimeMessage(TokenRequestMessage{
        requestId, tokenGeneration_, scheduler_.now().add(requestTimeout).toUtc(), std::move(request)}));
    return result;
}

void WorkerCallingTokenProvider::expire(qint64 requestId) {
    const auto found = pending_.find(requestId);
    if (found == pending_.end()) return;
    PendingRequest pending = std::move(found->second);
    pending_.erase(found);
    pending.completion.completeError(
        TimeoutError(QStringLiteral("Dynamic SIP token request timed out."), requestTimeout));
}

void WorkerCallingTokenProvider::handleHostMessage(const value::Value &message) {
    std::optional<ApplicationToWorkerMessage> decoded;
    try {
        decoded = decodeApplicationToWorkerMessage(message);
    } catch (const std::exception &) {
        return;  // a malformed host message never disturbs the worker
    }
    if (!decoded) return;
    if (const auto *answer = std::get_if<TokenResponseMessage>(&*decoded)) {
        if (auto pending = takePending(answer->requestId, answer->tokenGeneration)) {
            if (answer->token) {
                pending->complete(*answer->token);
            } else {
                pending->completeError(StateError(QStringLiteral("Dynamic SIP token response is invalid.")));
            }
        }
    } else if (const auto *failure = std::get_if<TokenFailureMessage>(&*decoded)) {
        if (auto pending = takePending(failure->requestId, failure->tokenGeneration)) {
            pending->completeError(StateError(QStringLiteral("Dynamic SIP token request failed (") +
                                              knownTokenFailureCode(failure->tokenFailureCode) +
                                              QStringLiteral(").")));
        }
    }
}

std::optional<async::Completer<CallingAccessToken>> WorkerCallingTokenProvider::takePending(
    qint64 requestId, qint64 generation) {
    const auto found = pending_.find(requestId);
    // An answer for an earlier generation leaves the request waiting for its own.
    if (found == pending_.end() || found->second.generation != generation) return std::nullopt;
    PendingRequest pending = std::move(found->second);
    pending_.erase(found);
    pending.timeout->cancel();
    return std::move(pending.completion);
}

void WorkerCallingTokenProvider::stop() {
    if (stopped_) return;
    stopped_ = true;
    ++tokenGeneration_;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto &[id, request] : pending) {
        request.timeout->cancel();
        if (!request.completion.isCompleted()) request.completion.completeError(StateError(kStopped));
    }
}

async::Future<SipTokenCredential> CallingTokenProviderAdapter::token(SipTokenRequest request) {
    const auto reason = parseEnum<CallingTokenRequestReason>(wireName(request.reason()));
    return credentialFrom(provider_.requestToken(CallingTokenRequest(reason, request.forceRefresh())));
}

}  // namespace vexo
