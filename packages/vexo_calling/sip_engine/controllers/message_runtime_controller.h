#pragma once

// SipMessageRuntimeController carries application messages as SIP MESSAGE requests outside any
// dialog for one running registration inside the SIP worker: send() puts one MESSAGE on the wire
// per request (answering one challenge) and gives the peer's receipt; a received MESSAGE is
// answered 200, that answer is replayed to its retransmissions for 32 s, and each new message is
// handed to the host.
//   - Runs on the SIP worker's event loop; nothing is thread-safe. `onIncomingMessage` is called
//     synchronously once the 200 has gone.
//   - The transport, random source, scheduler and authorization strategy belong to the owner and
//     must outlive the controller. The owner stops and disposes it before destroying it.
//   - The scheduler gives the receipts' and received messages' times and the 32 s limits.
//
//     SipMessageRuntimeController messages({.transport = transport, ..., .onIncomingMessage = post});
//     CallingMessageReceipt receipt = co_await messages.send(request);
//     co_await messages.dispose();

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/contracts/incoming_calling_message.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/peer_bound_report.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipMessageRuntimeController {
public:
    // Named arguments, in the order designated initializers must give them.
    struct Arguments {
        SipTransport &transport;
        SipRegistrationIdentity identity;
        SipRegistrationAuthorizationStrategy &authorizationStrategy;
        QString viaTransport;  // "WS" or "WSS"
        QString userAgent;
        std::function<bool()> isRegistered;
        std::function<void(const IncomingCallingMessage &)> onIncomingMessage;
        QRandomGenerator &random;  // a secure source: Call-IDs, tags, branches
        CallingScheduler &scheduler = SystemCallingScheduler::instance();
        // Where the bound on the kept MESSAGEs reports that a peer reached it.
        std::function<void(const CallingDiagnostic &)> onDiagnostic = {};
    };

    // How long the 200 of a received MESSAGE is replayed to its retransmissions.
    static constexpr Duration completedMemory = sip_timers::completedMemory;
    // A peer's MESSAGEs are kept for their retransmissions up to this many; past it a new one is
    // refused 503 with Retry-After, delivered to nobody and kept nowhere.
    static constexpr std::size_t maxCompletedMessages = 512;

    explicit SipMessageRuntimeController(Arguments arguments);
    ~SipMessageRuntimeController();
    SipMessageRuntimeController(const SipMessageRuntimeController &) = delete;
    SipMessageRuntimeController &operator=(const SipMessageRuntimeController &) = delete;

    // The peer's 2xx as a receipt. Fails with StateError "SIP MESSAGE runtime is disposed." once
    // disposed, otherwise only with CallingException: "message.registration_required" while not
    // registered, "message.invalid_target", "message.authorization_rejected",
    // "message.authorization_failed", "message.rejected", "message.protocol_error" and
    // "message.<transaction failure kind>".
    async::Future<CallingMessageReceipt> send(CallingMessageRequest request);

    // Fails every pending send ("message.canceled") and forgets every kept 200; the controller
    // goes on working afterwards.
    async::Future<void> stop();
    // Once: stop, then stop listening to the transport. send() fails and events are ignored.
    async::Future<void> dispose();

    // For tests and diagnostics.
    int pendingSendCount() const { return int(clientTransactions_.size()); }
    int completedCount() const { return int(completedTransactions_.size()); }

private:
    struct CompletedServerTransaction {
        QByteArray response;
        std::unique_ptr<ScheduledCallingTask> cleanupTimer;
        qint64 serial = 0;  // tells an entry apart from a later one under the same key
    };

    void ensureNotDisposed() const;
    QString normalizeTarget(const QString &address) const;
    SipMessage buildRequest(const CallingMessageRequest &request, const QString &targetUri,
                            const QString &callId, const QString &fromTag, qint64 cseq,
                            const std::optional<SipAuthorizationHeader> &authorization);
    async::Future<CallingMessageReceipt> exchange(CallingMessageRequest request, QString targetUri);
    async::Future<SipMessage> sendInTransaction(SipMessage request);
    void handleTransportEvent(const SipTransportEvent &event);
    void failPendingTransactions(const SipClientTransactionException &exception);
    void routeMessage(const SipMessage &message);
    async::Future<void> handleIncomingMessage(SipMessage request);
    SipMessage buildResponse(const SipMessage &request, int statusCode, const QString &reasonPhrase);
    void forgetCompleted(const QString &name, qint64 serial);
    static QString keyName(const SipTransactionKey &key);
    QString randomHex(int byteCount);

    SipTransport &transport_;
    SipRegistrationIdentity identity_;
    SipRegistrationAuthorizationStrategy &authorizationStrategy_;
    QString viaTransport_;
    QString userAgent_;
    std::function<bool()> isRegistered_;
    std::function<void(const IncomingCallingMessage &)> onIncomingMessage_;
    CallingScheduler &scheduler_;
    QRandomGenerator &random_;
    std::function<void(const CallingDiagnostic &)> onDiagnostic_;
    SipPeerBoundReport completedMessagesBound_;
    SipMessageDecoder decoder_;
    SipMessageEncoder encoder_;
    std::map<QString, std::shared_ptr<SipNonInviteClientTransaction>> clientTransactions_;  // by keyName()
    std::map<QString, CompletedServerTransaction> completedTransactions_;                   // by keyName()
    qint64 completedSerial_ = 0;
    async::StreamSubscription transportSubscription_;
    QString authorizationHeaderName_ = QStringLiteral("Proxy-Authorization");
    bool disposed_ = false;
    qint64 generation_ = 0;
    async::Future<void> disposing_;
    async::Alive alive_;
};

}  // namespace vexo
