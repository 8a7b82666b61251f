#pragma once

// SipLocalReinviteOperation: one re-INVITE attempt of a hold or resume. It runs an INVITE client
// transaction and, because that transaction stops timing at its first provisional response, adds a
// deadline of its own: 35 s after run() a transaction that got a provisional response but no final
// one fails with kind timeout. Without any provisional response the transaction's own 32 s limit
// applies.
//
//     SipLocalReinviteOperation operation(reinvite, scheduler, transport);
//     auto final = operation.run();              // Future<SipMessage>: the final response
//     operation.handleResponse(decoded);         // true when the response was this attempt's
//     co_await operation.dispose();
//
// Runs on the SIP worker's loop; not thread-safe. Failures reach run()'s future as
// SipClientTransactionException.

#include <QString>
#include <chrono>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipLocalReinviteOperation {
public:
    static constexpr Duration finalResponseTimeout = sip_timers::operationReserve;

    // The transaction is made here for `request` on the session's scheduler and transport
    // (ArgumentError as SipInviteClientTransaction gives it).
    SipLocalReinviteOperation(SipMessage request, CallingScheduler &scheduler, SipTransport &transport);
    SipLocalReinviteOperation(const SipLocalReinviteOperation &) = delete;
    SipLocalReinviteOperation &operator=(const SipLocalReinviteOperation &) = delete;

    const SipMessage &request() const { return request_; }
    const SipInviteClientTransaction &transaction() const { return transaction_; }
    bool provisionalReceived() const { return provisionalReceived_; }
    bool timedOut() const { return timedOut_; }

    // Sends the re-INVITE and gives its final response. StateError "Local SIP re-INVITE operation
    // already started." or "... is disposed.".
    async::Future<SipMessage> run();
    bool handleResponse(const SipMessage &response) { return transaction_.handleResponse(response); }
    // Fails the attempt with kind canceled and `reason`.
    void cancel(const QString &reason);
    // Fails the attempt with kind transport.
    void handleTransportLost();
    // Once: stops the deadline and the subscription, and cancels a transaction still running.
    async::Future<void> dispose();

private:
    void onFinalResponseDeadline();
    async::Future<void> stopListening();

    SipMessage request_;
    CallingScheduler &scheduler_;
    SipInviteClientTransaction transaction_;
    async::StreamSubscription provisionalSubscription_;
    std::unique_ptr<ScheduledCallingTask> deadlineTask_;
    bool provisionalReceived_ = false;
    bool timedOut_ = false;
    bool started_ = false;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace vexo
