#include "vexo_calling/sip_engine/calls/local_reinvite_operation.h"

#include "platform/errors/duration_text.h"
#include "platform/errors/errors.h"

namespace vexo {

SipLocalReinviteOperation::SipLocalReinviteOperation(SipMessage request, CallingScheduler &scheduler,
                                                     SipTransport &transport)
    : request_(request), scheduler_(scheduler), transaction_(std::move(request), transport, scheduler) {}

async::Future<SipMessage> SipLocalReinviteOperation::run() {
    if (started_) throw StateError(QStringLiteral("Local SIP re-INVITE operation already started."));
    if (disposed_) throw StateError(QStringLiteral("Local SIP re-INVITE operation is disposed."));
    started_ = true;
    provisionalSubscription_ = transaction_.provisionalResponses().listen(
        alive_.guard([this](const SipMessage &) { provisionalReceived_ = true; }));
    async::Future<SipMessage> final = transaction_.start();
    deadlineTask_ =
        scheduler_.schedule(finalResponseTimeout, alive_.guard([this] { onFinalResponseDeadline(); }));

    // The outcome is handed on only after the deadline and the subscription have been stopped; a
    // caller that dropped the operation meanwhile still gets it.
    async::Completer<SipMessage> result;
    final.onComplete(alive_.guard([this, result](const async::Future<SipMessage> &done) mutable {
        deadlineTask_.reset();
        stopListening().onComplete([done, result](const async::Future<void> &stopped) mutable {
            stopped.ignore();
            if (done.hasError()) {
                result.completeError(done.error());
            } else {
                result.complete(done.value());
            }
        });
    }));
    return result.future();
}

async::Future<void> SipLocalReinviteOperation::stopListening() {
    if (!provisionalSubscription_.isActive()) return async::Future<void>::completed();
    return provisionalSubscription_.cancel();
}

void SipLocalReinviteOperation::onFinalResponseDeadline() {
    deadlineTask_.reset();
    if (disposed_ || timedOut_ || !provisionalReceived_ ||
        transaction_.state() == SipClientTransactionState::terminated) {
        return;
    }
    timedOut_ = true;
    transaction_.fail(
        SipClientTransactionException(SipClientTransactionFailureKind::timeout,
                                      QStringLiteral("Local re-INVITE final response timed out after ") +
                                          durationText(finalResponseTimeout) + u'.'));
}

void SipLocalReinviteOperation::cancel(const QString &reason) {
    deadlineTask_.reset();
    transaction_.cancel(reason);
}

void SipLocalReinviteOperation::handleTransportLost() {
    deadlineTask_.reset();
    transaction_.fail(SipClientTransactionException(
        SipClientTransactionFailureKind::transport,
        QStringLiteral("SIP transport disconnected during dialog negotiation.")));
}

async::Future<void> SipLocalReinviteOperation::dispose() {
    if (disposed_) return async::Future<void>::completed();
    disposed_ = true;
    deadlineTask_.reset();
    auto stopped = stopListening();
    // A transaction that never started has no outcome anybody waits for.
    if (started_ && transaction_.state() != SipClientTransactionState::terminated)
        transaction_.cancel(QStringLiteral("Local SIP re-INVITE operation disposed."));
    return stopped;
}

}  // namespace vexo
