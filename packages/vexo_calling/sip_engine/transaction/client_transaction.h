#pragma once

// Client transactions over the reliable SIP transport: a request is sent once and its final
// response awaited; there are no retransmissions and no ACKs here. The owner decodes received
// traffic and offers every response to its live transactions through handleResponse().
//
// A non-INVITE transaction fails after 64·T1 (32 s) even when provisional responses came; an INVITE
// transaction reports its 1xx responses on provisionalResponses() and, after the first of them, waits
// for the final response for as long as its owner does:
//
//     SipNonInviteClientTransaction transaction(request, transport, scheduler);
//     auto response = transaction.start();            // Future<SipMessage>: the final response
//     transaction.handleResponse(decoded);            // true when it was this transaction's
//
// Runs on the SIP worker's loop; not thread-safe. The first of final response, time-out, cancel and
// fail wins; the others do nothing. Failures reach start()'s future as SipClientTransactionException.

#include <QHashFunctions>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

// Matches responses to requests: the top Via branch (case-sensitive) and the upper-cased CSeq method.
class SipTransactionKey {
public:
    // Both must be strict SIP tokens (ArgumentError naming `branch` / `method`).
    SipTransactionKey(const QString &branch, const QString &method);

    // SipHeaderValueParseException "Top Via branch parameter is required for transaction matching."
    // for a missing or empty branch; the errors of the Via and CSeq accessors and of the token rule.
    static SipTransactionKey fromMessage(const SipMessage &message);

    const QString &branch() const { return branch_; }
    const QString &method() const { return method_; }
    QString toString() const;  // "SipTransactionKey(branch: <branch>, method: <method>)"

    friend bool operator==(const SipTransactionKey &, const SipTransactionKey &) = default;

private:
    QString branch_;
    QString method_;
};

size_t qHash(const SipTransactionKey &key, size_t seed = 0) noexcept;

enum class SipClientTransactionState { idle, trying, proceeding, completed, terminated };
enum class SipClientTransactionFailureKind { timeout, transport, protocol, canceled };

template <>
struct EnumNames<SipClientTransactionState> {
    static constexpr std::string_view type = "SipClientTransactionState";
    static constexpr std::array<std::string_view, 5> values{"idle", "trying", "proceeding", "completed",
                                                            "terminated"};
};
template <>
struct EnumNames<SipClientTransactionFailureKind> {
    static constexpr std::string_view type = "SipClientTransactionFailureKind";
    static constexpr std::array<std::string_view, 4> values{"timeout", "transport", "protocol", "canceled"};
};

// "SipClientTransactionException(SipClientTransactionFailureKind.<kind>): <message>". `cause` is the
// underlying error and `causeStackTrace` where it arose, when known.
class SipClientTransactionException : public Error {
public:
    SipClientTransactionException(SipClientTransactionFailureKind kind, QString message,
                                  std::exception_ptr cause = nullptr,
                                  std::optional<QString> causeStackTrace = std::nullopt);

    SipClientTransactionFailureKind kind() const { return kind_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }
    QString toString() const override;

private:
    SipClientTransactionFailureKind kind_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

// What both kinds of client transaction share; build one of the two below.
class SipClientTransaction {
public:
    static constexpr Duration timeout = sip_timers::transactionTimeout;

    virtual ~SipClientTransaction();
    SipClientTransaction(const SipClientTransaction &) = delete;
    SipClientTransaction &operator=(const SipClientTransaction &) = delete;

    // Sends the request (once) and gives the final response. StateError when already started.
    async::Future<SipMessage> start();
    // True when the response belonged to this live transaction and was taken. A response whose key
    // cannot be made (no Via branch, a branch that is no token, a broken CSeq) is not taken.
    bool handleResponse(const SipMessage &response);
    // Terminates the transaction; its future fails with `exception` unless it already settled.
    void fail(SipClientTransactionException exception);
    void cancel(const QString &reason);

    const SipMessage &request() const { return request_; }
    const SipTransactionKey &key() const { return key_; }
    SipClientTransactionState state() const { return state_; }

protected:
    SipClientTransaction(SipMessage request, SipTransport &transport, CallingScheduler &scheduler,
                         bool invite);

private:
    void onTimeout();
    void closeProvisionalResponses();

    SipMessage request_;
    SipTransport &transport_;
    CallingScheduler &scheduler_;
    bool invite_;
    SipClientTransactionState state_ = SipClientTransactionState::idle;
    async::Completer<SipMessage> finalResponse_;
    SipTransactionKey key_;
    std::unique_ptr<ScheduledCallingTask> timer_;

protected:
    async::StreamController<SipMessage> provisionalResponses_{async::Delivery::synchronous};

private:
    async::Alive alive_;
};

class SipNonInviteClientTransaction : public SipClientTransaction {
public:
    // ArgumentError naming `request`: "Request is required." for a response, "INVITE requires an INVITE
    // client transaction." for an INVITE; key errors come first.
    SipNonInviteClientTransaction(SipMessage request, SipTransport &transport, CallingScheduler &scheduler);
};

class SipInviteClientTransaction : public SipClientTransaction {
public:
    // ArgumentError naming `request`, "INVITE request is required.", for anything but an INVITE request.
    SipInviteClientTransaction(SipMessage request, SipTransport &transport, CallingScheduler &scheduler);

    // The 1xx responses, to the listeners present at the moment each arrives (nothing is kept for
    // later listeners); closed when the transaction ends.
    async::Stream<SipMessage> provisionalResponses() const { return provisionalResponses_.stream(); }
};

// The failure reported for a failed MESSAGE transaction: "message.<kind>", recoverable for time-outs
// and transport failures, with the cause's text as the "error" detail.
CallingFailure messageTransactionFailure(const SipClientTransactionException &exception);

}  // namespace vexo
