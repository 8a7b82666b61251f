#include "vexo_calling/sip_engine/registration/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {

using State = SipRegistrationSessionState;
using Kind = SipRegistrationFailureKind;
using TransactionKind = SipClientTransactionFailureKind;

struct SipRegistrationSession::InFlight {
    InFlight(int id, SipMessage request, SipTransport &transport, CallingScheduler &scheduler)
        : id(id), transaction(std::move(request), transport, scheduler) {}
    int id;
    SipNonInviteClientTransaction transaction;
};

namespace {

const QString registerMethod = QStringLiteral("REGISTER");

SipRegistrationException canceledFor(bool registering) {
    return SipRegistrationException(
        Kind::canceled, registering
                            ? QStringLiteral("SIP registration stopped before authorization completed.")
                            : QStringLiteral("SIP unregistration stopped before authorization completed."));
}

SipRegistrationException canceledRegistration() {
    return canceledFor(true);
}

std::optional<QString> presentStackTrace(const QString &stackTrace) {
    if (stackTrace.isEmpty()) return std::nullopt;
    return stackTrace;
}

SipRegistrationException toRegistrationException(const std::exception_ptr &error, const QString &stackTrace) {
    try {
        std::rethrow_exception(error);
    } catch (const SipTransportException &e) {
        return SipRegistrationException(
            Kind::transport, e.message(), std::nullopt, e.cause() ? e.cause() : error,
            e.causeStackTrace() ? e.causeStackTrace() : presentStackTrace(stackTrace));
    } catch (const SipRegistrationException &e) {
        return e;
    } catch (const SipAuthorizationException &e) {
        return SipRegistrationException(Kind::authorization, e.message(), std::nullopt, error,
                                        presentStackTrace(stackTrace));
    } catch (const SipClientTransactionException &e) {
        static constexpr std::array<Kind, 4> kinds{Kind::timeout, Kind::transport, Kind::protocol,
                                                   Kind::canceled};
        return SipRegistrationException(
            kinds[static_cast<std::size_t>(e.kind())], e.message(), std::nullopt,
            e.cause() ? e.cause() : error,
            e.causeStackTrace() ? e.causeStackTrace() : presentStackTrace(stackTrace));
    } catch (...) {
        return SipRegistrationException(Kind::protocol,
                                        QStringLiteral("Unexpected SIP registration failure."), std::nullopt,
                                        error, presentStackTrace(stackTrace));
    }
}

// Failures that a later attempt may overcome: the connection, a time-out, or a registrar that is busy
// or unavailable for the moment.
bool isRecoverable(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SipTransportException &) {
        return true;
    } catch (const SipClientTransactionException &e) {
        return e.kind() == TransactionKind::transport || e.kind() == TransactionKind::timeout;
    } catch (const SipRegistrationException &e) {
        if (e.kind() == Kind::transport || e.kind() == Kind::timeout) return true;
        const int status = e.statusCode().value_or(0);
        return e.kind() == Kind::rejected &&
               (status == 408 || status == 480 || (status >= 500 && status <= 599));
    } catch (...) {
        return false;
    }
}

// Completes when `operation` ends, whatever its outcome: failures while stopping or winding down a
// failed attempt change nothing.
async::Future<void> settled(async::Future<void> operation) {
    try {
        co_await std::move(operation);
    } catch (...) {
    }
}

bool isTransactionTransportFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const SipClientTransactionException &e) {
        return e.kind() == TransactionKind::transport;
    } catch (...) {
        return false;
    }
}

// The expires parameter of one Contact value: none when absent, else a whole number of seconds.
std::optional<qint64> contactExpires(const SipContactValue &contact) {
    for (const SipParameter &parameter : contact.parameters().items()) {
        if (parameter.name().compare(u"expires", Qt::CaseInsensitive) != 0) continue;
        const QString text = parameter.value().value_or(QString());
        const std::optional<qint64> seconds = readSipDeltaSeconds(text);
        if (!seconds)
            throw SipHeaderValueParseException(QStringLiteral("Invalid Contact expires parameter."), text);
        return *seconds;
    }
    return std::nullopt;
}

}  // namespace

SipRegistrationSession::SipRegistrationSession(
    std::unique_ptr<SipTransport> transport, CallingScheduler &scheduler,
    RandomBranchGenerator branchGenerator,
    std::unique_ptr<SipRegistrationAuthorizationStrategy> authorization, SipRegistrationIdentity identity,
    SipRegistrationSettings settings, QRandomGenerator &random)
    : transport_(std::move(transport)),
      scheduler_(scheduler),
      branchGenerator_(branchGenerator),
      authorization_(std::move(authorization)),
      identity_(std::move(identity)),
      settings_(std::move(settings)),
      random_(random),
      snapshot_({.sequence = 0, .state = State::stopped, .occurredAt = scheduler.now()}) {
    VEXO_ASSERT(transport_ && authorization_, std::terminate());
}

SipRegistrationSession::~SipRegistrationSession() = default;

// ---- start, stop, dispose

async::Future<void> SipRegistrationSession::start(QString signalingUri) {
    switch (phase_) {
        case Phase::disposed:
            throw StateError(QStringLiteral("SIP registration session is disposed."));
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
            throw StateError(QStringLiteral("SIP registration session already started."));
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
            break;  // a new run; what is winding down gives up when it resumes
    }
    phase_ = Phase::connecting;
    const int generation = ++generation_;
    signalingUri_ = signalingUri;
    if (!transportSubscription_.isActive()) {
        transportSubscription_ = transport_->events().listen(
            alive_.guard([this](const SipTransportEvent &event) { onTransportEvent(event); }));
    }
    publish(State::connecting);

    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await connectTransport(signalingUri);
        if (!alive || !isLive(generation)) throw canceledRegistration();
        co_await registerExchange(true, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A stop or a new start came in between: that run owns the state now.
    if (!alive || generation_ != generation) std::rethrow_exception(failure);
    co_await abortStart(failure);
    std::rethrow_exception(failure);
}

// The failed snapshot comes after the start is marked undone: a listener that starts or stops
// again from it finds the session no longer started.
async::Future<void> SipRegistrationSession::abortStart(std::exception_ptr failure) {
    phase_ = Phase::aborting;
    cancelTimers();
    if (transaction_) transaction_->transaction.cancel(QStringLiteral("Initial SIP registration failed."));
    publish(State::failed, std::nullopt, std::nullopt,
            toRegistrationException(failure, async::stackTraceOf(failure)));
    const auto alive = alive_.token();
    if (!alive) co_return;
    if (background_.isValid()) co_await settled(background_);
    if (!alive) co_return;
    co_await settled(transport_->disconnect());
    if (!alive) co_return;
    decoder_.reset();
    authorization_->reset();
    if (phase_ == Phase::aborting) phase_ = Phase::idle;
}

async::Future<void> SipRegistrationSession::stop() {
    switch (phase_) {
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
            stopInFlight_ = stopRun();
            return stopInFlight_;
        case Phase::aborting:
        case Phase::stopping:
            // A stop already under way: whoever asks again waits for the same end.
            if (stopInFlight_.isValid()) return stopInFlight_;
            return async::Future<void>::completed();
        case Phase::idle:
        case Phase::disposed:
            return async::Future<void>::completed();
    }
    return async::Future<void>::completed();
}

async::Future<void> SipRegistrationSession::stopRun() {
    bool registered = false;  // the binding this run holds is to be removed
    switch (phase_) {
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
            registered = true;
            break;
        case Phase::connecting:
        case Phase::registering:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;
    }
    phase_ = Phase::stopping;
    const int generation = ++generation_;
    cancelTimers();
    if (transaction_) transaction_->transaction.cancel(QStringLiteral("SIP registration session stopped."));
    const auto alive = alive_.token();
    // A pending connect ends at once instead of running into its time-out.
    if (transport_->state() == SipTransportState::connecting) co_await settled(transport_->disconnect());
    if (!alive) co_return;
    if (background_.isValid()) co_await settled(background_);
    if (!alive) co_return;
    // A new start meanwhile has registered nothing yet that this stop could remove.
    if (registered && generation_ == generation) co_await settled(unregister(generation));
    if (!alive) co_return;
    co_await settled(transport_->disconnect());
    if (!alive) co_return;
    decoder_.reset();
    authorization_->reset();
    if (generation_ == generation) {
        phase_ = Phase::idle;
        publish(State::stopped);
    }
}

async::Future<void> SipRegistrationSession::dispose() {
    if (disposing_.isValid()) return disposing_;
    disposing_ = disposeRun();
    return disposing_;
}

async::Future<void> SipRegistrationSession::disposeRun() {
    const auto alive = alive_.token();
    co_await stop();
    if (!alive) co_return;
    phase_ = Phase::disposed;
    ++generation_;
    transportSubscription_ = {};
    co_await settled(transport_->dispose());
    if (!alive) co_return;
    publish(State::disposed);
    snapshots_.close().ignore();
}

bool SipRegistrationSession::isRunning() const {
    switch (phase_) {
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
            return true;
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            return false;
    }
    return false;
}

bool SipRegistrationSession::isLiveFor(Purpose purpose, int generation) const {
    if (purpose == Purpose::registration) return isLive(generation);
    return (phase_ == Phase::stopping || phase_ == Phase::aborting) && generation_ == generation;
}

// ---- REGISTER exchanges

async::Future<void> SipRegistrationSession::connectTransport(QString uri) {
    return transport_->connect(
        std::move(uri), settings_.allowBadCertificate(), settings_.connectTimeout(),
        settings_.webSocketHeaders(),
        SipTransportKeepAliveSettings{true, settings_.keepAliveInterval(), settings_.keepAliveTimeout()});
}

async::Future<void> SipRegistrationSession::registerExchange(bool initial, int generation) {
    refreshTimer_.reset();
    switch (phase_) {
        case Phase::connecting:
            phase_ = Phase::registering;
            publish(State::registering);
            break;
        case Phase::registered:
            phase_ = Phase::refreshing;
            publish(State::refreshing);
            break;
        case Phase::recovering:
        case Phase::recoveryDue:
            publish(State::recovering);
            break;
        case Phase::registering:
        case Phase::refreshing:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            VEXO_ASSERT(!"a REGISTER exchange begins from a live start, refresh or recovery attempt",
                        throw canceledRegistration());
    }
    const auto alive = alive_.token();
    const SipMessage response = co_await challengeExchange(Purpose::registration, initial, generation);
    if (!alive) throw canceledRegistration();
    onRegistered(response);
}

async::Future<void> SipRegistrationSession::unregister(int generation) {
    (void)co_await challengeExchange(Purpose::unregistration, false, generation);
}

async::Future<SipMessage> SipRegistrationSession::challengeExchange(Purpose purpose, bool initial,
                                                                    int generation) {
    const bool registering = purpose == Purpose::registration;
    const auto alive = alive_.token();
    auto live = [this, &alive, purpose, generation] { return alive && isLiveFor(purpose, generation); };

    const SipAuthorizationRequest request(registerMethod, identity_.registrarUri(), initial,
                                          QStringLiteral("Authorization"));
    std::optional<SipAuthorizationHeader> header = co_await authorization_->authorize(request);
    if (!live()) throw canceledFor(registering);
    const qint64 expires =
        registering
            ? std::chrono::duration_cast<std::chrono::seconds>(settings_.registrationExpires()).count()
            : 0;
    bool answered = false;
    for (;;) {
        const SipMessage response = co_await exchange(buildRegister(header, expires, initial));
        if (!live()) throw canceledFor(registering);
        const int status = response.statusLine()->statusCode();
        if (status >= 200 && status <= 299) co_return response;
        if (status == 401) {
            const std::optional<QString> challenge = response.headerValue(u"WWW-Authenticate");
            bool answerable = !answered;
            if (answerable) {
                answerable = co_await authorization_->canRespondToChallenge(request, challenge);
                if (!alive) throw canceledFor(registering);
            }
            if (!answerable) {
                throw SipRegistrationException(
                    Kind::authorization,
                    registering ? QStringLiteral("SIP registration authorization was rejected.")
                                : QStringLiteral("SIP unregistration authorization was rejected."),
                    status);
            }
            header = co_await authorization_->respondToChallenge(request, challenge);
            if (!live()) throw canceledFor(registering);
            answered = true;
            continue;
        }
        if (registering) {
            if (status == 403)
                throw SipRegistrationException(Kind::authorization,
                                               QStringLiteral("SIP registration is forbidden."), status);
            throw SipRegistrationException(
                Kind::rejected, QStringLiteral("SIP registrar rejected REGISTER with %1.").arg(status),
                status);
        }
        throw SipRegistrationException(
            status == 403 ? Kind::authorization : Kind::rejected,
            QStringLiteral("SIP registrar rejected unregister REGISTER with %1.").arg(status), status);
    }
}

async::Future<SipMessage> SipRegistrationSession::exchange(SipMessage request) {
    const int id = ++transactionIds_;
    transaction_ = std::make_unique<InFlight>(id, std::move(request), *transport_, scheduler_);
    auto result = transaction_->transaction.start();
    const auto alive = alive_.token();
    std::exception_ptr failure;
    std::optional<SipMessage> response;
    try {
        response = co_await std::move(result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && transaction_ && transaction_->id == id) transaction_.reset();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*response);
}

SipMessage SipRegistrationSession::buildRegister(const std::optional<SipAuthorizationHeader> &authorization,
                                                 qint64 expiresSeconds, bool initial) {
    ++cSeq_;
    const QString expires = QString::number(expiresSeconds);
    QList<SipHeader> headers{
        SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/") + settings_.transport() + u' ' +
                                             identity_.sentBy() + QStringLiteral(";branch=") +
                                             branchGenerator_.next()),
        SipHeader(QStringLiteral("Max-Forwards"), QString::number(SipRegistrationSettings::maxForwards())),
        SipHeader(QStringLiteral("To"), u'<' + identity_.addressOfRecord() + u'>'),
        SipHeader(QStringLiteral("From"),
                  u'<' + identity_.addressOfRecord() + QStringLiteral(">;tag=") + identity_.fromTag()),
        SipHeader(QStringLiteral("Call-ID"), identity_.callId()),
        SipHeader(QStringLiteral("CSeq"), QString::number(cSeq_) + QStringLiteral(" REGISTER")),
    };
    if (authorization) headers.append(SipHeader(authorization->name(), authorization->value()));
    if (initial) headers.append(SipHeader(QStringLiteral("X-Force"), QStringLiteral("1")));
    for (const auto &[name, value] : settings_.additionalHeaders()) headers.append(SipHeader(name, value));
    headers.append(SipHeader(QStringLiteral("Contact"),
                             u'<' + identity_.contactUri() +
                                 QStringLiteral(">;+sip.ice;reg-id=1;+sip.instance=\"<urn:uuid:") +
                                 identity_.instanceId() + QStringLiteral(">\";expires=") + expires));
    headers.append(SipHeader(QStringLiteral("Expires"), expires));
    headers.append(
        SipHeader(QStringLiteral("Allow"),
                  QStringLiteral("INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY")));
    headers.append(SipHeader(QStringLiteral("Supported"), QStringLiteral("path,gruu,outbound")));
    headers.append(SipHeader(QStringLiteral("User-Agent"), settings_.userAgent()));
    return SipMessage(SipRequestLine(registerMethod, identity_.registrarUri()), std::move(headers));
}

void SipRegistrationSession::onRegistered(const SipMessage &response) {
    const qint64 granted = grantedExpiry(response);
    const DateTime registeredAt = scheduler_.now();
    // The snapshot that ends a recovery still names the attempt that succeeded.
    const int attempt = recoveryAttempt_;
    switch (phase_) {
        case Phase::registering:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
            break;
        case Phase::connecting:
        case Phase::registered:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            VEXO_ASSERT(!"a 2xx is taken only by an exchange whose run is live",
                        throw canceledRegistration());
    }
    phase_ = Phase::registered;
    recoveryAttempt_ = 0;
    scheduleRefresh(granted);
    publish(State::registered, registeredAt, registeredAt.add(std::chrono::seconds(granted)), std::nullopt,
            attempt);
}

qint64 SipRegistrationSession::grantedExpiry(const SipMessage &response) const {
    for (const SipHeader &header : response.headersNamed(u"Contact")) {
        for (const SipContactValue &contact : SipContactValue::parseList(header.value())) {
            const std::optional<qint64> expires = contactExpires(contact);
            if (expires && *expires > 0) return *expires;
        }
    }
    if (const std::optional<QString> expires = response.headerValue(u"Expires")) {
        const std::optional<qint64> seconds = readSipDeltaSeconds(*expires);
        if (seconds && *seconds > 0) return *seconds;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(settings_.registrationExpires()).count();
}

void SipRegistrationSession::scheduleRefresh(qint64 grantedSeconds) {
    const qint64 margin =
        std::chrono::duration_cast<std::chrono::seconds>(SipRegistrationSettings::refreshMargin()).count();
    const qint64 delay =
        grantedSeconds > margin ? grantedSeconds - margin : std::max<qint64>(grantedSeconds / 2, 1);
    refreshTimer_ =
        scheduler_.schedule(std::chrono::seconds(delay), alive_.guard([this] { onRefreshDue(); }));
}

void SipRegistrationSession::onRefreshDue() {
    switch (phase_) {
        case Phase::registered: {
            const int generation = generation_;
            runInBackground([this, generation] { return refresh(generation); });
            break;
        }
        case Phase::connecting:
        case Phase::registering:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;  // leaving `registered` cancels the timer
    }
}

// A refresh that the registrar answers as busy or unavailable, or that times out or loses its
// transport, leaves the binding to lapse while the connection may stay up: the session recovers from
// it as from a lost connection instead of giving up on the registration.
async::Future<void> SipRegistrationSession::refresh(int generation) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await registerExchange(false, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!alive || !isLive(generation)) std::rethrow_exception(failure);
    switch (phase_) {
        case Phase::refreshing:
        case Phase::registered:
        case Phase::failed:
            if (!isRecoverable(failure)) break;
            enterRecovery(toRegistrationException(failure, async::stackTraceOf(failure)));
            co_return;
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::recoveryFailed:
            break;  // the connection fell, and the recovery it started takes care of the rest
        case Phase::connecting:
        case Phase::registering:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;
    }
    std::rethrow_exception(failure);
}

// ---- background work and recovery

void SipRegistrationSession::runInBackground(std::function<async::Future<void>()> operation) {
    if (background_.isValid()) return;
    const int id = ++backgroundIds_;
    background_ = runBackgroundOperation(operation(), id, generation_);
}

async::Future<void> SipRegistrationSession::runBackgroundOperation(async::Future<void> operation, int id,
                                                                   int generation) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // A failure of an older run says nothing about the current one.
    if (failure && generation_ == generation) handleBackgroundFailure(failure, async::stackTraceOf(failure));
    if (backgroundIds_ != id) co_return;
    background_ = {};
    onBackgroundEnded();
}

void SipRegistrationSession::onBackgroundEnded() {
    switch (phase_) {
        case Phase::recoveryDue:
            // Dropped, the attempt would leave the session recovering with nothing left to wake it.
            phase_ = Phase::recovering;
            runInBackground([this] { return recoverTransport(); });
            break;
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;
    }
}

void SipRegistrationSession::handleBackgroundFailure(std::exception_ptr error, const QString &stackTrace) {
    switch (phase_) {
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            return;  // nothing runs that the failure could end
        case Phase::recovering:
        case Phase::recoveryDue:
            // The transaction fell with the connection, which the recovery under way handles.
            if (isTransactionTransportFailure(error)) return;
            phase_ = Phase::recoveryFailed;
            break;
        case Phase::recoveryFailed:
            break;
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::failed:
            phase_ = Phase::failed;
            break;
    }
    cancelTimers();
    publish(State::failed, std::nullopt, std::nullopt, toRegistrationException(error, stackTrace));
}

void SipRegistrationSession::onTransportEvent(const SipTransportEvent &event) {
    if (const auto *data = std::get_if<SipTransportDataEvent>(&event)) {
        SipDecodeResult result = decoder_.decodeMessage(data->bytes);
        for (const SipMessage &message : result.messages) {
            if (transaction_) transaction_->transaction.handleResponse(message);
        }
        // A frame that cannot be decoded is one message over WebSocket and cannot hide the
        // registrar's response: the registration runtime controller drops it with a diagnostic and
        // answers it, and the transaction waits on for its response or its time-out.
        return;
    }
    const auto *change = std::get_if<SipTransportStateChangedEvent>(&event);
    if (change && change->state == SipTransportState::disconnected) onTransportDisconnected();
}

void SipRegistrationSession::onTransportDisconnected() {
    const auto failTransaction = [this] {
        if (!transaction_) return;
        transaction_->transaction.fail(SipClientTransactionException(
            TransactionKind::transport, QStringLiteral("SIP transport disconnected.")));
    };
    switch (phase_) {
        case Phase::connecting:
        case Phase::registering:
            // Nothing registered yet: the start fails with its transaction.
            refreshTimer_.reset();
            failTransaction();
            break;
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
            refreshTimer_.reset();
            failTransaction();
            enterRecovery(std::nullopt);
            break;
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;  // the disconnect is ours, or nobody listens for the binding
    }
}

void SipRegistrationSession::enterRecovery(std::optional<SipRegistrationException> failure) {
    switch (phase_) {
        case Phase::registered:
        case Phase::refreshing:
        case Phase::failed:
            recoveryAttempt_ = 0;
            break;  // a new recovery counts its attempts from one
        case Phase::recovering:
        case Phase::recoveryDue:
        case Phase::recoveryFailed:
            break;  // the same recovery goes on
        case Phase::connecting:
        case Phase::registering:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            VEXO_ASSERT(!"only a session that had registered recovers", return );
    }
    phase_ = Phase::recovering;
    scheduleRecovery();
    publish(State::recovering, std::nullopt, std::nullopt, std::move(failure));
}

void SipRegistrationSession::scheduleRecovery() {
    if (recoveryTimer_ && recoveryTimer_->isActive()) return;
    recoveryTimer_ =
        scheduler_.schedule(recoveryDelay(recoveryAttempt_ + 1), alive_.guard([this] { onRecoveryDue(); }));
}

void SipRegistrationSession::onRecoveryDue() {
    switch (phase_) {
        case Phase::recovering:
            // A refresh cut off by the loss may still be winding down: the attempt waits for its end.
            if (background_.isValid()) {
                phase_ = Phase::recoveryDue;
                break;
            }
            runInBackground([this] { return recoverTransport(); });
            break;
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::recoveryDue:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            break;  // leaving the recovery cancels its timer
    }
}

Duration SipRegistrationSession::recoveryDelay(int attempt) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const double base = Milliseconds(settings_.reconnectDelay()).count();
    const auto cap = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(settings_.reconnectMaxDelay()).count());
    const double delay =
        std::min(base * std::pow(settings_.reconnectBackoffMultiplier(), std::max(attempt - 1, 0)), cap);
    const double ratio = settings_.reconnectJitterRatio();
    const double factor = ratio == 0 ? 1.0 : 1.0 + (2.0 * random_.generateDouble() - 1.0) * ratio;
    const double jittered = std::clamp(delay * factor, 0.0, cap);
    return std::chrono::milliseconds(static_cast<qint64>(std::floor(jittered + 0.5)));
}

async::Future<void> SipRegistrationSession::recoverTransport() {
    const int generation = generation_;
    if (!isRunning()) throw canceledRegistration();
    if (!signalingUri_) throw StateError(QStringLiteral("SIP signaling URI is unavailable for reconnect."));
    ++recoveryAttempt_;
    ++totalRecoveryAttempts_;
    publish(State::recovering);

    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await connectTransport(*signalingUri_);
        if (!alive || !isLive(generation)) throw canceledRegistration();
        co_await registerExchange(false, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!alive || !isRunning() || !isRecoverable(failure)) std::rethrow_exception(failure);
    if (transport_->state() != SipTransportState::disconnected) {
        co_await settled(transport_->disconnect());
        if (!alive || !isLive(generation)) co_return;
    }
    switch (phase_) {
        case Phase::recovering:
        case Phase::recoveryDue:
            // The next attempt waits for its own delay; one that fell due meanwhile is superseded.
            phase_ = Phase::recovering;
            scheduleRecovery();
            publish(State::recovering, std::nullopt, std::nullopt,
                    toRegistrationException(failure, async::stackTraceOf(failure)));
            break;
        case Phase::connecting:
        case Phase::registering:
        case Phase::registered:
        case Phase::refreshing:
        case Phase::failed:
        case Phase::recoveryFailed:
        case Phase::idle:
        case Phase::aborting:
        case Phase::stopping:
        case Phase::disposed:
            VEXO_ASSERT(!"only the attempt under way ends a recovery while it runs",
                        std::rethrow_exception(failure));
    }
}

void SipRegistrationSession::cancelTimers() {
    refreshTimer_.reset();
    recoveryTimer_.reset();
}

void SipRegistrationSession::publish(State state, std::optional<DateTime> registeredAt,
                                     std::optional<DateTime> expiresAt,
                                     std::optional<SipRegistrationException> failure,
                                     std::optional<int> recoveryAttempt) {
    const bool cleared = state == State::stopped || state == State::disposed;
    snapshot_ = SipRegistrationSnapshot({
        .sequence = ++sequence_,
        .state = state,
        .occurredAt = scheduler_.now(),
        .cSeq = cSeq_,
        .recoveryAttempt = recoveryAttempt.value_or(recoveryAttempt_),
        .totalRecoveryAttempts = totalRecoveryAttempts_,
        .registeredAt = cleared ? std::nullopt : (registeredAt ? registeredAt : snapshot_.registeredAt()),
        .expiresAt = cleared ? std::nullopt : (expiresAt ? expiresAt : snapshot_.expiresAt()),
        .failure = std::move(failure),
    });
    if (!snapshots_.isClosed()) snapshots_.add(snapshot_);
}

}  // namespace vexo
