#pragma once

// SipRegistrationSession keeps one SIP user agent registered with its registrar over one SIP
// transport: it connects, sends REGISTER (answering one 401 challenge), refreshes the binding before
// it expires, recovers lost connections and failed refreshes with exponential back-off and jitter
// once it had registered, and removes the binding (REGISTER with expiry 0) when stopped. Every change
// is published as a SipRegistrationSnapshot.
//   - Runs on one event loop (the SIP worker's); nothing is thread-safe. Snapshot listeners are called
//     synchronously, in publish order, inside the change.
//   - At most one REGISTER transaction, one refresh or recovery operation, one refresh timer and one
//     recovery timer exist at a time. Every start, stop and dispose begins a new run: work of an older
//     run gives up with a `canceled` failure when it resumes.
//   - The session owns its transport and authorization strategy; dispose() disposes the transport.
//     Dispose the session before destroying it.
//
//     SipRegistrationSession session(std::move(transport), scheduler, RandomBranchGenerator(),
//                                    std::move(strategy), identity, settings);
//     co_await session.start("wss://sip.example.org");   // the first REGISTER succeeded
//     co_await session.dispose();                         // unregistered, disconnected, final

#include <QRandomGenerator>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/registration/settings.h"
#include "vexo_calling/sip_engine/registration/snapshot.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipRegistrationSession {
public:
    // `random` gives the jitter of recovery delays; it must outlive the session.
    SipRegistrationSession(std::unique_ptr<SipTransport> transport, CallingScheduler &scheduler,
                           RandomBranchGenerator branchGenerator,
                           std::unique_ptr<SipRegistrationAuthorizationStrategy> authorization,
                           SipRegistrationIdentity identity, SipRegistrationSettings settings,
                           QRandomGenerator &random = *QRandomGenerator::system());
    ~SipRegistrationSession();
    SipRegistrationSession(const SipRegistrationSession &) = delete;
    SipRegistrationSession &operator=(const SipRegistrationSession &) = delete;

    const SipRegistrationSnapshot &snapshot() const { return snapshot_; }
    async::Stream<SipRegistrationSnapshot> snapshots() const { return snapshots_.stream(); }

    // Connects and registers; completes when the first REGISTER succeeded. StateError "SIP
    // registration session is disposed." or "SIP registration session already started."; any other
    // failure is published as `failed` (unless a stop came in between), the start is undone, and the
    // future fails with it.
    async::Future<void> start(QString signalingUri);
    // Unregisters when registered since the start, disconnects, publishes `stopped`. Failures while
    // stopping are ignored.
    async::Future<void> stop();
    // stop(), then disposes the transport, publishes `disposed` and closes the snapshot stream.
    async::Future<void> dispose();

    SipTransport &transport() const { return *transport_; }
    const SipRegistrationIdentity &identity() const { return identity_; }
    const SipRegistrationSettings &settings() const { return settings_; }

private:
    struct InFlight;
    // What sets an unregister REGISTER apart from the registering ones.
    enum class Purpose { registration, unregistration };

    // The control state. Snapshots show less: `recoveryDue` shows as recovering and
    // `recoveryFailed` as failed; `aborting` and `stopping` keep showing the state they left until
    // they end.
    enum class Phase {
        idle,            // not started: never, since a stop, or since a failed start was undone
        connecting,      // start: the transport connects
        registering,     // start: the first REGISTER exchange
        registered,      // the binding holds; the refresh timer runs
        refreshing,      // a refresh REGISTER exchange
        recovering,      // lost: the next attempt waits for its timer, or runs
        recoveryDue,     // recovering, and the attempt fell due while a refresh was still winding down
        failed,          // a refresh failed for good; a later loss of the connection recovers afresh
        recoveryFailed,  // a recovery failed for good; a later loss goes on counting its attempts
        aborting,        // a failed start is being undone
        stopping,        // stop() is under way
        disposed,
    };

    async::Future<void> registerExchange(bool initial, int generation);
    async::Future<void> unregister(int generation);
    // REGISTER, answering one 401, until a 2xx (its response) or a failure.
    async::Future<SipMessage> challengeExchange(Purpose purpose, bool initial, int generation);
    // Sends one REGISTER in a transaction of its own and gives the final response.
    async::Future<SipMessage> exchange(SipMessage request);
    async::Future<void> connectTransport(QString uri);
    async::Future<void> refresh(int generation);
    async::Future<void> recoverTransport();
    async::Future<void> abortStart(std::exception_ptr failure);
    async::Future<void> stopRun();
    async::Future<void> disposeRun();
    async::Future<void> runBackgroundOperation(async::Future<void> operation, int id, int generation);

    SipMessage buildRegister(const std::optional<SipAuthorizationHeader> &authorization,
                             qint64 expiresSeconds, bool initial);
    void onRegistered(const SipMessage &response);
    qint64 grantedExpiry(const SipMessage &response) const;
    void scheduleRefresh(qint64 grantedSeconds);
    void onRefreshDue();
    void runInBackground(std::function<async::Future<void>()> operation);
    void onBackgroundEnded();
    void handleBackgroundFailure(std::exception_ptr error, const QString &stackTrace);
    void onTransportEvent(const SipTransportEvent &event);
    void onTransportDisconnected();
    void enterRecovery(std::optional<SipRegistrationException> failure);
    void scheduleRecovery();
    void onRecoveryDue();
    Duration recoveryDelay(int attempt);
    void cancelTimers();
    // `recoveryAttempt` is the attempt the snapshot names; the current one when not given.
    void publish(SipRegistrationSessionState state, std::optional<DateTime> registeredAt = std::nullopt,
                 std::optional<DateTime> expiresAt = std::nullopt,
                 std::optional<SipRegistrationException> failure = std::nullopt,
                 std::optional<int> recoveryAttempt = std::nullopt);
    // Started, and neither stopping nor disposed.
    bool isRunning() const;
    bool isLive(int generation) const { return isRunning() && generation_ == generation; }
    // An unregistration belongs to the stop that started it.
    bool isLiveFor(Purpose purpose, int generation) const;

    std::unique_ptr<SipTransport> transport_;
    CallingScheduler &scheduler_;
    RandomBranchGenerator branchGenerator_;
    std::unique_ptr<SipRegistrationAuthorizationStrategy> authorization_;
    SipRegistrationIdentity identity_;
    SipRegistrationSettings settings_;
    QRandomGenerator &random_;
    SipMessageDecoder decoder_;
    async::StreamController<SipRegistrationSnapshot> snapshots_{async::Delivery::synchronous};
    SipRegistrationSnapshot snapshot_;
    async::StreamSubscription transportSubscription_;
    std::unique_ptr<InFlight> transaction_;
    std::unique_ptr<ScheduledCallingTask> refreshTimer_;
    std::unique_ptr<ScheduledCallingTask> recoveryTimer_;
    async::Future<void> background_;
    async::Future<void> stopInFlight_;
    async::Future<void> disposing_;
    Phase phase_ = Phase::idle;
    std::optional<QString> signalingUri_;
    qint64 sequence_ = 0;
    qint64 cSeq_ = 0;
    int recoveryAttempt_ = 0;
    int totalRecoveryAttempts_ = 0;
    int generation_ = 0;
    int transactionIds_ = 0;
    int backgroundIds_ = 0;
    async::Alive alive_;
};

}  // namespace vexo
