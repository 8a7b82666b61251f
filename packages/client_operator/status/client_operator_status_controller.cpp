#include "client_operator/status/client_operator_status_controller.h"

#include <random>
#include <set>

#include "platform/async/cancellation.h"
#include "platform/async/future_utils.h"
#include "platform/async/serial_chain.h"
#include "platform/errors/errors.h"

namespace vexo {

namespace {

using Owner = ClientOperatorStatusIntentOwner;
using Event = ClientOperatorStatusDiagnosticEvent;
using Severity = ClientOperatorStatusDiagnosticSeverity;
using RepositoryPtr = std::shared_ptr<OperatorStatusRepository>;

std::optional<QString> normalizedComment(const std::optional<QString> &comment) {
    if (!comment) return std::nullopt;
    QString trimmed = comment->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

OperatorManualStatus manualStatusOf(OperatorWorkStatus status) {
    switch (status) {
        case OperatorWorkStatus::onBreak:
            return OperatorManualStatus::onBreak;
        case OperatorWorkStatus::notDisturb:
            return OperatorManualStatus::notDisturb;
        case OperatorWorkStatus::available:
        case OperatorWorkStatus::unknown:
        case OperatorWorkStatus::postProcessing:
        case OperatorWorkStatus::blocked:
        case OperatorWorkStatus::offline:
        case OperatorWorkStatus::onCall:
            return OperatorManualStatus::available;
    }
    return OperatorManualStatus::available;
}

bool isManualWorkStatus(OperatorWorkStatus status) {
    return status == OperatorWorkStatus::available || status == OperatorWorkStatus::onBreak ||
           status == OperatorWorkStatus::notDisturb;
}

struct StatusMutation {
    enum class Kind { manual, postProcessing };
    Kind kind = Kind::manual;
    Owner owner = Owner::session;
    OperatorManualStatus status = OperatorManualStatus::available;
    std::optional<QString> comment = {};
    bool explicitChoice = false;
    std::optional<OperatorPostProcessingContext> context = {};

    static StatusMutation manual(Owner owner, OperatorManualStatus status,
                                 const std::optional<QString> &comment, bool explicitChoice) {
        return {
            .kind = Kind::manual,
            .owner = owner,
            .status = status,
            .comment = status == OperatorManualStatus::onBreak ? normalizedComment(comment) : std::nullopt,
            .explicitChoice = explicitChoice};
    }
    static StatusMutation postProcessing(Owner owner, OperatorPostProcessingContext context) {
        return {.kind = Kind::postProcessing, .owner = owner, .context = std::move(context)};
    }
    OperatorWorkStatus target() const {
        return kind == Kind::manual ? operatorWorkStatusOf(status) : OperatorWorkStatus::postProcessing;
    }
};

struct DesiredStatusMutation {
    StatusMutation mutation;
    qint64 sequence = 0;
};

struct StatusIntentToken {
    qint64 intentId = 0;
    Owner owner = Owner::session;
    qint64 sequence = 0;
    int attempts = 0;
    async::CancellationSignal completion;
};
using TokenPtr = std::shared_ptr<StatusIntentToken>;

enum class DeferredStatusReason { sipRegistration, repositoryUnavailable };

QString gateOf(DeferredStatusReason reason) {
    return reason == DeferredStatusReason::sipRegistration ? QStringLiteral("waitForSipRegistration")
                                                           : QStringLiteral("waitForRepository");
}

struct DeferredStatusMutation {
    DesiredStatusMutation desired;
    TokenPtr token;
    DeferredStatusReason reason = DeferredStatusReason::repositoryUnavailable;
};

const QString sessionNotReady = QStringLiteral("operator.session_not_ready");

struct ProtectedStatusMutation {
    DesiredStatusMutation desired;
    TokenPtr token;
};

struct OrdinaryReconciliationRequest {
    qint64 desireGeneration = 0;
    async::Completer<void> completer;
    int attempt = 0;
    int nextAttempt() { return ++attempt; }
    bool isValid(int run) const { return !completer.isCompleted() && run == attempt; }
};
using RequestPtr = std::shared_ptr<OrdinaryReconciliationRequest>;

// The decisions a reconciliation writes, one name each.
namespace decision {
const QString ignoreOffline = QStringLiteral("ignoreOffline");
const QString acceptMatchingAutomatic = QStringLiteral("acceptMatchingAutomatic");
const QString ignoreDuringAutomaticPhase = QStringLiteral("ignoreDuringAutomaticPhase");
const QString ignoreStaleAutomatic = QStringLiteral("ignoreStaleAutomatic");
const QString acceptAuthoritative = QStringLiteral("acceptAuthoritative");
const QString acceptAuthoritativeBlocked = QStringLiteral("acceptAuthoritativeBlocked");
const QString ignoreRemoteOfflineLatch = QStringLiteral("ignoreRemoteOfflineLatch");
const QString ignoreSuperseded = QStringLiteral("ignoreSuperseded");
const QString failed = QStringLiteral("failed");
const QString rejectUnknown = QStringLiteral("rejectUnknown");
const QString terminalGetStatusFailure = QStringLiteral("terminalGetStatusFailure");
const QString terminalExhausted = QStringLiteral("terminalExhausted");
const QString convergedDeferred = QStringLiteral("convergedDeferred");
const QString replayDeferred = QStringLiteral("replayDeferred");
const QString convergedExhausted = QStringLiteral("convergedExhausted");
const QString convergedProtected = QStringLiteral("convergedProtected");
const QString ignoreProtectedMutation = QStringLiteral("ignoreProtectedMutation");
const QString replayDesired = QStringLiteral("replayDesired");
const QString waitForNewerDesired = QStringLiteral("waitForNewerDesired");
}  // namespace decision

bool isAutomatic(OperatorWorkStatus status) {
    return status == OperatorWorkStatus::onCall || status == OperatorWorkStatus::postProcessing;
}

VexoClientFailure operatorFailure(const char *code, const char *message, const char *operation,
                                  std::exception_ptr cause = nullptr) {
    return VexoClientFailure(QString::fromUtf8(code), QString::fromUtf8(message),
                             QString::fromUtf8(operation), QStringLiteral("operator"),
                             {.cause = std::move(cause)});
}

VexoClientFailure unexpectedMutationFailure(std::exception_ptr cause) {
    return operatorFailure("operator.status_unexpected", "Unexpected operator status mutation failure.",
                           "operator.status_mutation", std::move(cause));
}

VexoClientFailure unconfirmedFailure() {
    return operatorFailure("operator.status_result_unconfirmed",
                           "Operator status mutation result was lost during repository replacement.",
                           "operator.status_mutation");
}

VexoClientFailure unexpectedGetStatusFailure(std::exception_ptr cause) {
    return operatorFailure("operator.status_get_unexpected",
                           "Unexpected operator status reconciliation failure.", "operator.get_status",
                           std::move(cause));
}

VexoClientFailure unknownStatusFailure(const OperatorStatusSnapshot &snapshot) {
    value::ValueMap details;
    if (snapshot.comment()) {
        details = value::Value::map({{QStringLiteral("comment"), *snapshot.comment()}}).asMap();
    }
    return VexoClientFailure(QStringLiteral("operator.status_unknown"),
                             QStringLiteral("GetStatus returned an unknown operator status."),
                             QStringLiteral("operator.get_status"), QStringLiteral("operator"),
                             {.details = std::move(details)});
}

// Callbacks belong to the host; whatever they throw must not disturb the status queue.
template <class F, class... A>
void guarded(const F &callback, const A &...arguments) {
    if (!callback) return;
    try {
        callback(arguments...);
    } catch (...) {
    }
}

}  // namespace

struct ClientOperatorStatusController::Impl : std::enable_shared_from_this<Impl> {
    Impl(async::Scheduler &scheduler, ClientOperatorStatusCallbacks callbacks)
        : scheduler(scheduler), callbacks(std::move(callbacks)) {
        if (!this->callbacks.random) {
            auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
            this->callbacks.random = [engine] {
                return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
            };
        }
    }

    async::Scheduler &scheduler;
    ClientOperatorStatusCallbacks callbacks;
    ClientOperatorStatusState state;
    async::StreamController<ClientOperatorStatusState> states =
        async::StreamController<ClientOperatorStatusState>::replayLatest(async::Delivery::synchronous);
    RepositoryPtr repository;
    ClientOperatorStatusRetryPolicy policy;
    qint64 repositoryGeneration = 0;
    qint64 desireGeneration = 0;
    qint64 snapshotRevision = 0;
    qint64 sequenceCounter = 0;
    qint64 intentCounter = 0;
    int pendingMutations = 0;
    std::set<TokenPtr> activeTokens;
    TokenPtr currentToken;
    DesiredStatusMutation desired{
        StatusMutation::manual(Owner::session, OperatorManualStatus::available, {}, false), 0};
    StatusMutation lastManualMutation = desired.mutation;
    OperatorWorkStatus phaseTarget = OperatorWorkStatus::available;
    OperatorManualStatus lastSelectedManualStatus = OperatorManualStatus::available;
    OperatorWorkStatus lastManualWorkStatus = OperatorWorkStatus::available;
    std::optional<QString> lastManualComment;
    std::optional<DeferredStatusMutation> deferred;
    bool hasDeferredStatus = false;
    int sessionNotReadyCount = 0;
    std::optional<VexoClientFailure> lastMutationFailure;
    bool closed = false;
    bool remoteOfflineLatched = false;
    bool terminalFailure = false;
    bool statusConfirmed = false;
    async::SerialChain queue;
    RequestPtr ordinaryRequest;

    void completeOrdinary() {
        if (ordinaryRequest && !ordinaryRequest->completer.isCompleted())
            ordinaryRequest->completer.complete();
    }
    void obsoleteOrdinary() {
        if (ordinaryRequest && !ordinaryRequest->completer.isCompleted()) ordinaryRequest->nextAttempt();
    }
    void scheduleOrdinary();

    void diagnoseReconcile(Event event, Severity severity, qint64 sequence, const QString &trigger,
                           QList<ClientOperatorStatusDiagnosticField> extra = {}) {
        try {
            QList<ClientOperatorStatusDiagnosticField> fields{
                {QStringLiteral("sequence"), sequence},
                {QStringLiteral("generation"), repositoryGeneration},
                {QStringLiteral("trigger"), trigger},
                {QStringLiteral("phaseTarget"), clientEnumName(phaseTarget)},
                {QStringLiteral("desiredTarget"), clientEnumName(desired.mutation.target())}};
            if (currentToken) {
                fields += {{QStringLiteral("intentId"), currentToken->intentId},
                           {QStringLiteral("owner"), clientEnumName(currentToken->owner)}};
            }
            fields += extra;
            guarded(callbacks.onDiagnostic,
                    ClientOperatorStatusDiagnostic(scheduler.now(), event, severity, fields));
        } catch (...) {
        }
    }
    void decide(Severity severity, qint64 sequence, const QString &trigger, const QString &name,
                QList<ClientOperatorStatusDiagnosticField> extra = {}) {
        extra += {{QStringLiteral("decision"), name}};
        diagnoseReconcile(Event::reconcileDecision, severity, sequence, trigger, extra);
    }

    // The server's blocked wins over whatever is desired or in flight.
    void acceptAuthoritativeBlocked(const OperatorStatusSnapshot &snapshot, qint64 sequence) {
        phaseTarget = snapshot.status();
        statusConfirmed = true;
        ++desireGeneration;
        completeOrdinary();
        clearDeferred();
        cancelIntent();
        if (desired.mutation.target() == OperatorWorkStatus::postProcessing)
            desired = {lastManualMutation, sequence};
        applySnapshot(snapshot);
    }

    void applyConvergence(const StatusMutation &mutation, const OperatorStatusSnapshot &snapshot) {
        phaseTarget = mutation.target();
        statusConfirmed = true;
        if (mutation.kind == StatusMutation::Kind::manual) {
            lastManualMutation = mutation;
            lastSelectedManualStatus = mutation.status;
            setSelection(mutation.status);
        }
        applySnapshot(snapshot);
    }

    void acceptRecovery(const OperatorStatusSnapshot &snapshot, qint64 sequence) {
        const auto status = snapshot.status();
        phaseTarget = status;
        statusConfirmed = true;
        ++desireGeneration;
        completeOrdinary();
        clearDeferred();
        if (isManualWorkStatus(status)) {
            const auto manual = manualStatusOf(status);
            lastManualMutation =
                StatusMutation::manual(Owner::sipRecovery, manual, snapshot.comment(), false);
            lastSelectedManualStatus = manual;
            setSelection(manual);
        }
        desired = {lastManualMutation, sequence};
        applySnapshot(snapshot);
    }

    static bool converged(const StatusMutation &mutation, const OperatorStatusSnapshot &snapshot) {
        return mutation.kind == StatusMutation::Kind::manual && snapshot.status() == mutation.target() &&
               normalizedComment(snapshot.comment()) == mutation.comment;
    }

    void replaceState(ClientOperatorStatusState next) {
        if (closed || next == state) return;
        state = std::move(next);
        states.add(state);
    }

    void clearDeferred() {
        deferred.reset();
        hasDeferredStatus = false;
        sessionNotReadyCount = 0;
        lastMutationFailure.reset();
    }

    bool isCurrent(const TokenPtr &token) const {
        return !closed && token && !token->completion.isCancelled() && token == currentToken;
    }

    TokenPtr beginIntent(Owner owner, qint64 sequence, int attempts = 0) {
        cancelIntent();
        auto token = std::make_shared<StatusIntentToken>();
        token->intentId = ++intentCounter;
        token->owner = owner;
        token->sequence = sequence;
        token->attempts = attempts;
        currentToken = token;
        return token;
    }

    void cancelIntent() {
        if (currentToken) currentToken->completion.cancel();
        currentToken.reset();
    }

    void diagnose(Event event, Severity severity, const TokenPtr &token, const StatusMutation &mutation,
                  QList<ClientOperatorStatusDiagnosticField> extra = {}) {
        try {
            QList<ClientOperatorStatusDiagnosticField> fields{
                {QStringLiteral("target"), clientEnumName(mutation.target())},
                {QStringLiteral("generation"), repositoryGeneration},
                {QStringLiteral("maxAttempts"), policy.maxAttempts()}};
            if (token) {
                fields += {{QStringLiteral("intentId"), token->intentId},
                           {QStringLiteral("sequence"), token->sequence},
                           {QStringLiteral("owner"), clientEnumName(token->owner)}};
            }
            fields += extra;
            guarded(callbacks.onDiagnostic,
                    ClientOperatorStatusDiagnostic(scheduler.now(), event, severity, fields));
        } catch (...) {
        }
    }

    static QList<ClientOperatorStatusDiagnosticField> failureFields(const VexoClientFailure &failure) {
        QList<ClientOperatorStatusDiagnosticField> fields{
            {QStringLiteral("failureCode"), failure.code()},
            {QStringLiteral("retryability"), clientEnumName(failure.retryability())}};
        if (auto causeType = clientOperatorStatusCauseType(failure))
            fields += {{QStringLiteral("causeType"), *causeType}};
        return fields;
    }

    void reportFailure(const VexoClientFailure &failure) {
        replaceState(state.copyWith({.failure = failure}));
        guarded(callbacks.onFailure, failure);
    }

    void applySnapshot(const OperatorStatusSnapshot &snapshot) {
        if (isManualWorkStatus(snapshot.status())) {
            lastManualWorkStatus = snapshot.status();
            lastManualComment = snapshot.comment();
        }
        ++snapshotRevision;
        replaceState(state.copyWith({.snapshot = snapshot, .clearFailure = true}));
    }

    void setSelection(OperatorManualStatus status) {
        if (state.selectedManualStatus() == status) return;
        replaceState(state.copyWith({.selectedManualStatus = status, .clearFailure = true}));
    }

    void applyConfirmed(const StatusMutation &mutation) {
        phaseTarget = mutation.target();
        statusConfirmed = true;
        if (mutation.kind == StatusMutation::Kind::manual) {
            lastManualMutation = mutation;
            lastSelectedManualStatus = mutation.status;
        }
        applySnapshot(OperatorStatusSnapshot(
            {.status = mutation.target(),
             .since = scheduler.now(),
             .comment = mutation.kind == StatusMutation::Kind::manual ? mutation.comment : std::nullopt}));
    }

    void handleTerminal(const VexoClientFailure &failure, const TokenPtr &token,
                        const StatusMutation &mutation) {
        if (closed || terminalFailure) return;
        terminalFailure = true;
        completeOrdinary();
        if (mutation.kind == StatusMutation::Kind::manual && mutation.explicitChoice && isCurrent(token)) {
            setSelection(lastSelectedManualStatus);
        }
        reportFailure(failure);
        guarded(callbacks.onMandatoryStatusFailure, token ? token->owner : mutation.owner, failure);
    }

    bool operatorIntentPending() const {
        if (!currentToken || currentToken->owner != Owner::operator_ || !isCurrent(currentToken))
            return false;
        if (desired.mutation.kind != StatusMutation::Kind::manual ||
            desired.sequence != currentToken->sequence) {
            return false;
        }
        if (activeTokens.contains(currentToken)) return true;
        return deferred && deferred->token == currentToken &&
               deferred->desired.sequence == currentToken->sequence;
    }

    void mutationEnded(const TokenPtr &token) {
        activeTokens.erase(token);
        --pendingMutations;
        if (!closed) replaceState(state.copyWith({.commandPending = pendingMutations > 0}));
    }

    async::Future<bool> queueMutation(StatusMutation mutation);
    bool guardHolds(const RepositoryPtr &repository, qint64 generation, const TokenPtr &token) const {
        return !closed && this->repository == repository && repositoryGeneration == generation &&
               isCurrent(token);
    }
};

namespace {

using Impl = ClientOperatorStatusController::Impl;

async::Future<VexoClientResult<void>> send(RepositoryPtr repository, StatusMutation mutation) {
    if (mutation.kind == StatusMutation::Kind::manual) {
        co_return co_await repository->setManualStatus(mutation.status, mutation.comment);
    }
    co_return co_await repository->setPostProcessing(*mutation.context);
}

async::Future<bool> confirmExhausted(std::shared_ptr<Impl> self, DesiredStatusMutation desired,
                                     VexoClientFailure failure, qint64 generation, TokenPtr token,
                                     StatusMutation mutation, RepositoryPtr repository) {
    if (!self->guardHolds(repository, generation, token)) co_return false;
    self->deferred = DeferredStatusMutation{desired, token, DeferredStatusReason::sipRegistration};
    self->hasDeferredStatus = true;
    const qint64 sequence = ++self->sequenceCounter;
    const QString trigger = QStringLiteral("attemptsExhausted");
    self->diagnoseReconcile(Event::reconcileStarted, Severity::trace, sequence, trigger);
    const qint64 revision = self->snapshotRevision;
    std::optional<VexoClientResult<OperatorStatusSnapshot>> loaded;
    try {
        loaded = co_await repository->loadStatus();
    } catch (...) {
        loaded.reset();
    }
    if (self->closed || self->repository != repository || self->repositoryGeneration != generation ||
        self->terminalFailure || self->snapshotRevision != revision) {
        co_return false;
    }
    if (loaded && loaded->isSuccess()) {
        self->diagnoseReconcile(Event::reconcileSnapshot, Severity::info, sequence, trigger,
                                {{QStringLiteral("serverStatus"), clientEnumName(loaded->value().status())}});
    }
    if (loaded && loaded->isSuccess() && loaded->value().status() == OperatorWorkStatus::blocked) {
        self->decide(Severity::warning, sequence, trigger, decision::acceptAuthoritativeBlocked);
        self->acceptAuthoritativeBlocked(loaded->value(), sequence);
        co_return false;
    }
    if (!self->isCurrent(token)) co_return false;
    if (loaded && loaded->isSuccess() && mutation.kind == StatusMutation::Kind::manual &&
        loaded->value().status() == mutation.target() &&
        normalizedComment(loaded->value().comment()) == mutation.comment) {
        self->decide(Severity::info, sequence, trigger, decision::convergedExhausted);
        self->clearDeferred();
        self->phaseTarget = mutation.target();
        self->statusConfirmed = true;
        self->lastManualMutation = mutation;
        self->lastSelectedManualStatus = mutation.status;
        self->setSelection(mutation.status);
        self->applySnapshot(loaded->value());
        co_return true;
    }
    if (loaded && loaded->isSuccess()) {
        self->decide(Severity::error, sequence, trigger, decision::terminalExhausted,
                     {{QStringLiteral("serverStatus"), clientEnumName(loaded->value().status())}});
    } else {
        self->decide(
            Severity::error, sequence, trigger, decision::terminalGetStatusFailure,
            loaded ? Impl::failureFields(loaded->failure()) : QList<ClientOperatorStatusDiagnosticField>{});
    }
    self->clearDeferred();
    self->diagnose(Event::mutationTerminalFailure, Severity::error, token, mutation,
                   Impl::failureFields(failure) +
                       QList<ClientOperatorStatusDiagnosticField>{
                           {QStringLiteral("decision"), QStringLiteral("attemptsExhaustedAfterGetStatus")}});
    self->handleTerminal(failure, token, mutation);
    co_return false;
}

async::Future<bool> executeMutation(std::shared_ptr<Impl> self, DesiredStatusMutation desired,
                                    qint64 generation, TokenPtr token, StatusMutation mutation,
                                    RepositoryPtr repository) {
    const int maxAttempts = self->policy.maxAttempts();
    if (token->attempts >= maxAttempts) {
        co_return co_await confirmExhausted(self, desired,
                                            self->lastMutationFailure.value_or(unconfirmedFailure()),
                                            generation, token, mutation, repository);
    }
    while (token->attempts < maxAttempts) {
        if (!self->guardHolds(repository, generation, token)) co_return false;
        ++token->attempts;
        self->diagnose(Event::mutationAttempt, Severity::trace, token, mutation,
                       {{QStringLiteral("attempt"), token->attempts}});
        std::optional<VexoClientFailure> failure;
        try {
            const auto result = co_await send(repository, mutation);
            if (result.isFailure()) failure = result.failure();
        } catch (...) {
            failure = unexpectedMutationFailure(std::current_exception());
        }
        if (!self->guardHolds(repository, generation, token)) co_return false;
        if (!failure) {
            self->diagnose(Event::mutationSucceeded, Severity::info, token, mutation);
            self->applyConfirmed(mutation);
            self->clearDeferred();
            co_return true;
        }
        self->diagnose(Event::mutationFailed, Severity::warning, token, mutation,
                       Impl::failureFields(*failure) + QList<ClientOperatorStatusDiagnosticField>{
                                                           {QStringLiteral("attempt"), token->attempts}});
        self->lastMutationFailure = *failure;
        if (failure->code() == sessionNotReady) {
            const int before = self->sessionNotReadyCount++;
            if (token->attempts < maxAttempts) {
                self->deferred =
                    DeferredStatusMutation{desired, token, DeferredStatusReason::sipRegistration};
                self->hasDeferredStatus = true;
                if (before == 0) guarded(self->callbacks.onSipRegistrationWait, *failure);
                self->diagnose(
                    Event::mutationDeferred, Severity::warning, token, mutation,
                    Impl::failureFields(*failure) +
                        QList<ClientOperatorStatusDiagnosticField>{
                            {QStringLiteral("attempt"), token->attempts},
                            {QStringLiteral("decision"), gateOf(DeferredStatusReason::sipRegistration)}});
                co_return false;
            }
            co_return co_await confirmExhausted(self, desired, *failure, generation, token, mutation,
                                                repository);
        }
        if (failure->retryability() == VexoClientFailureRetryability::never ||
            token->attempts >= maxAttempts) {
            self->clearDeferred();
            const bool notRetryable = failure->retryability() == VexoClientFailureRetryability::never;
            self->diagnose(
                Event::mutationTerminalFailure, Severity::error, token, mutation,
                Impl::failureFields(*failure) +
                    QList<ClientOperatorStatusDiagnosticField>{
                        {QStringLiteral("attempt"), token->attempts},
                        {QStringLiteral("decision"), notRetryable ? QStringLiteral("notRetryable")
                                                                  : QStringLiteral("attemptsExhausted")}});
            self->handleTerminal(*failure, token, mutation);
            co_return false;
        }
        double r = 0.0;
        try {
            r = self->callbacks.random();
        } catch (...) {
        }
        async::CancellableDelay wait(self->scheduler, delayFor(self->policy, token->attempts + 1, r));
        co_await async::whenAnyIndex(wait.future(), token->completion.whenCancelled());
    }
    co_return false;
}

async::Future<bool> mutationBody(std::shared_ptr<Impl> self, TokenPtr token, DesiredStatusMutation desired,
                                 bool reasonDecided) {
    struct Cleanup {
        std::shared_ptr<Impl> self;
        TokenPtr token;
        ~Cleanup() { self->mutationEnded(token); }
    } cleanup{self, token};
    if (self->closed || !self->isCurrent(token)) co_return false;
    if (self->repository) {
        if (self->deferred) {
            const auto reason = self->deferred->reason;
            self->deferred = DeferredStatusMutation{desired, token, reason};
            if (reason == DeferredStatusReason::sipRegistration) co_return false;
        }
        co_return co_await executeMutation(self, desired, self->repositoryGeneration, token, desired.mutation,
                                           self->repository);
    }
    const auto reason = self->deferred ? self->deferred->reason : DeferredStatusReason::repositoryUnavailable;
    self->deferred = DeferredStatusMutation{desired, token, reason};
    self->hasDeferredStatus = true;
    if (!reasonDecided) {
        self->diagnose(Event::mutationDeferred, Severity::warning, token, desired.mutation,
                       {{QStringLiteral("decision"), gateOf(DeferredStatusReason::repositoryUnavailable)}});
    }
    co_return false;
}

}  // namespace

async::Future<bool> ClientOperatorStatusController::Impl::queueMutation(StatusMutation mutation) {
    if (mutation.owner == Owner::callWorkflow && operatorIntentPending())
        return async::Future<bool>::completed(false);
    sessionNotReadyCount = 0;
    lastMutationFailure.reset();
    ++desireGeneration;
    const qint64 sequence = ++sequenceCounter;
    auto token = beginIntent(mutation.owner, sequence);
    desired = {mutation, sequence};
    phaseTarget = mutation.target();
    if (mutation.kind == StatusMutation::Kind::manual) lastManualMutation = mutation;
    diagnose(Event::mutationQueued, Severity::info, token, mutation);
    std::optional<DeferredStatusReason> reason;
    if (!deferred) {
        if (!repository) reason = DeferredStatusReason::repositoryUnavailable;
    } else {
        reason = deferred->reason;
    }
    if (reason) {
        deferred = DeferredStatusMutation{desired, token, *reason};
        hasDeferredStatus = true;
        diagnose(Event::mutationDeferred, Severity::warning, token, mutation,
                 {{QStringLiteral("decision"), gateOf(*reason)}});
    }
    activeTokens.insert(token);
    ++pendingMutations;
    if (!closed) replaceState(state.copyWith({.commandPending = true, .clearFailure = true}));
    auto self = shared_from_this();
    const DesiredStatusMutation queued = desired;
    const bool decided = reason.has_value();
    return queue.run([self, token, queued, decided] { return mutationBody(self, token, queued, decided); });
}

ClientOperatorStatusController::ClientOperatorStatusController(async::Scheduler &scheduler,
                                                               ClientOperatorStatusCallbacks callbacks)
    : impl_(std::make_shared<Impl>(scheduler, std::move(callbacks))) {
    impl_->states.add(impl_->state);
}

ClientOperatorStatusController::~ClientOperatorStatusController() {
    dispose();
}

const ClientOperatorStatusState &ClientOperatorStatusController::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorStatusState> ClientOperatorStatusController::states() const {
    return impl_->states.stream();
}

bool ClientOperatorStatusController::isClosed() const {
    return impl_->closed;
}

bool ClientOperatorStatusController::hasRepository() const {
    return impl_->repository != nullptr;
}

bool ClientOperatorStatusController::hasDeferredStatus() const {
    return impl_->hasDeferredStatus;
}

OperatorWorkStatus ClientOperatorStatusController::lastManualWorkStatus() const {
    return impl_->lastManualWorkStatus;
}

const std::optional<QString> &ClientOperatorStatusController::lastManualComment() const {
    return impl_->lastManualComment;
}

bool ClientOperatorStatusController::canSelectManualStatus() const {
    return !impl_->closed && impl_->repository && !impl_->remoteOfflineLatched && !impl_->terminalFailure;
}

async::Future<bool> ClientOperatorStatusController::selectManualStatus(OperatorManualStatus status,
                                                                       std::optional<QString> comment) {
    auto &self = *impl_;
    if (self.closed || self.remoteOfflineLatched || self.terminalFailure)
        return async::Future<bool>::completed(false);
    auto mutation = StatusMutation::manual(Owner::operator_, status, comment, true);
    self.setSelection(status);
    if (!self.deferred && self.pendingMutations == 0 && self.state.snapshot().status() == mutation.target() &&
        self.state.snapshot().comment() == mutation.comment) {
        ++self.desireGeneration;
        const qint64 sequence = ++self.sequenceCounter;
        self.beginIntent(Owner::operator_, sequence);
        self.lastSelectedManualStatus = status;
        self.lastManualMutation = mutation;
        self.desired = {mutation, sequence};
        self.phaseTarget = mutation.target();
        self.statusConfirmed = true;
        return async::Future<bool>::completed(true);
    }
    return self.queueMutation(std::move(mutation));
}

async::Future<bool> ClientOperatorStatusController::requestPostProcessing(
    OperatorPostProcessingContext context) {
    auto &self = *impl_;
    const auto shown = self.state.snapshot().status();
    const bool fromWork = shown == OperatorWorkStatus::available || shown == OperatorWorkStatus::notDisturb ||
                          shown == OperatorWorkStatus::postProcessing || shown == OperatorWorkStatus::onCall;
    if (self.closed || self.remoteOfflineLatched || self.terminalFailure || !fromWork) {
        return async::Future<bool>::completed(false);
    }
    return self.queueMutation(StatusMutation::postProcessing(Owner::callWorkflow, std::move(context)));
}

async::Future<bool> ClientOperatorStatusController::restoreManualStatus(std::optional<QString> comment,
                                                                        OperatorWorkStatus status) {
    auto &self = *impl_;
    if (self.closed || self.remoteOfflineLatched || self.terminalFailure)
        return async::Future<bool>::completed(false);
    return self.queueMutation(
        StatusMutation::manual(Owner::callWorkflow, manualStatusOf(status), comment, false));
}

void ClientOperatorStatusController::applyRemoteStatus(OperatorWorkStatus status, bool fromSupervisor,
                                                       std::optional<QString> comment) {
    auto &self = *impl_;
    if (self.closed) return;
    const auto normalized = normalizedComment(comment);
    ++self.desireGeneration;
    self.remoteOfflineLatched = status == OperatorWorkStatus::offline;
    self.phaseTarget = status;
    self.statusConfirmed = true;
    const qint64 sequence = ++self.sequenceCounter;
    self.beginIntent(Owner::remote, sequence);
    self.completeOrdinary();
    self.clearDeferred();
    if (fromSupervisor && isManualWorkStatus(status)) {
        const auto manual = manualStatusOf(status);
        self.lastSelectedManualStatus = manual;
        self.setSelection(manual);
        self.lastManualMutation = StatusMutation::manual(Owner::remote, manual, normalized, false);
        self.desired = {self.lastManualMutation, sequence};
    }
    if (status != OperatorWorkStatus::onCall && status != OperatorWorkStatus::postProcessing &&
        self.desired.mutation.target() == OperatorWorkStatus::postProcessing) {
        self.desired = {self.lastManualMutation, sequence};
    }
    self.applySnapshot(
        OperatorStatusSnapshot({.status = status, .since = self.scheduler.now(), .comment = normalized}));
}

namespace {

// What a replaced session hands on: the desire in flight or parked, with its attempts so far.
struct CarriedDesire {
    Owner owner;
    int attempts;
    int sessionNotReadyCount;
    DeferredStatusReason reason;
};

std::optional<CarriedDesire> releaseSession(Impl &self) {
    std::optional<CarriedDesire> carried;
    const auto &token = self.currentToken;
    if (!self.terminalFailure && !self.remoteOfflineLatched && token &&
        (self.activeTokens.contains(token) || self.deferred) && self.desired.sequence == token->sequence) {
        carried = CarriedDesire{
            token->owner, token->attempts, self.sessionNotReadyCount,
            self.deferred ? self.deferred->reason : DeferredStatusReason::repositoryUnavailable};
    }
    self.cancelIntent();
    if (!carried) self.clearDeferred();
    self.obsoleteOrdinary();
    return carried;
}

TokenPtr parkCarried(Impl &self, const CarriedDesire &carried) {
    const qint64 sequence = ++self.sequenceCounter;
    auto token = self.beginIntent(carried.owner, sequence, carried.attempts);
    self.desired.sequence = sequence;
    self.deferred = DeferredStatusMutation{self.desired, token, carried.reason};
    self.sessionNotReadyCount = carried.sessionNotReadyCount;
    self.hasDeferredStatus = true;
    return token;
}

async::Future<void> loadQueuePolicy(std::shared_ptr<Impl> self, RepositoryPtr repository, qint64 generation) {
    std::optional<VexoClientResult<OperatorQueuePostProcessingPolicy>> loaded;
    std::exception_ptr error;
    try {
        loaded = co_await repository->loadQueuePostProcessing();
    } catch (...) {
        error = std::current_exception();
    }
    if (self->closed || self->repository != repository || self->repositoryGeneration != generation) co_return;
    if (loaded && loaded->isSuccess()) {
        self->replaceState(self->state.copyWith({.queuePolicy = loaded->value(), .loading = false}));
        co_return;
    }
    const auto failure = loaded ? loaded->failure() : unexpectedMutationFailure(error);
    self->replaceState(self->state.copyWith({.loading = false, .failure = failure}));
    guarded(self->callbacks.onFailure, failure);
}

}  // namespace

async::Future<void> ClientOperatorStatusController::attachRepository(
    std::shared_ptr<OperatorStatusRepository> repository, ClientOperatorStatusRetryPolicy policy) {
    auto self = impl_;
    if (self->closed) throw StateError(QStringLiteral("ClientOperatorStatusController is closed."));
    const auto carried = releaseSession(*self);
    ++self->repositoryGeneration;
    self->repository = repository;
    self->policy = policy;
    const qint64 generation = self->repositoryGeneration;
    if (carried) {
        auto token = parkCarried(*self, *carried);
        if (carried->reason == DeferredStatusReason::repositoryUnavailable) {
            self->activeTokens.insert(token);
            ++self->pendingMutations;
            self->replaceState(self->state.copyWith({.commandPending = true}));
            const auto desired = self->desired;
            self->queue
                .run([self, token, desired, generation, repository]() -> async::Future<bool> {
                    struct Cleanup {
                        std::shared_ptr<Impl> self;
                        TokenPtr token;
                        ~Cleanup() { self->mutationEnded(token); }
                    };
                    auto cleanup = std::make_shared<Cleanup>(Cleanup{self, token});
                    if (!self->guardHolds(repository, generation, token) || !self->deferred ||
                        self->deferred->token != token ||
                        self->deferred->reason != DeferredStatusReason::repositoryUnavailable) {
                        return async::Future<bool>::completed(false);
                    }
                    return executeMutation(self, desired, generation, token, desired.mutation, repository)
                        .then([cleanup](bool sent) { return sent; });
                })
                .ignore();
        }
    }
    self->scheduleOrdinary();
    self->replaceState(self->state.copyWith(
        {.queuePolicy = OperatorQueuePostProcessingPolicy::empty(), .loading = true, .clearFailure = true}));
    return loadQueuePolicy(self, repository, generation);
}

void ClientOperatorStatusController::detachRepository() {
    auto &self = *impl_;
    if (self.closed) return;
    const auto carried = releaseSession(self);
    ++self.repositoryGeneration;
    self.repository.reset();
    if (carried) parkCarried(self, *carried);
    self.replaceState(self.state.copyWith({.commandPending = self.pendingMutations > 0}));
}

void ClientOperatorStatusController::dispose() {
    auto &self = *impl_;
    if (self.closed) return;
    self.closed = true;
    self.completeOrdinary();
    self.cancelIntent();
    ++self.repositoryGeneration;
    self.repository.reset();
    self.states.close().ignore();
}

namespace {

// Runs a replay as a pending mutation, so the view shows progress while it is sent.
async::Future<void> replay(std::shared_ptr<Impl> self, DesiredStatusMutation desired, TokenPtr token,
                           RepositoryPtr repository) {
    self->activeTokens.insert(token);
    ++self->pendingMutations;
    self->replaceState(self->state.copyWith({.commandPending = true}));
    try {
        co_await executeMutation(self, desired, self->repositoryGeneration, token, desired.mutation,
                                 repository);
    } catch (...) {
    }
    self->mutationEnded(token);
}

async::Future<void> recoveryDecision(std::shared_ptr<Impl> self, OperatorStatusSnapshot snapshot,
                                     qint64 sequence, TokenPtr token,
                                     std::optional<ProtectedStatusMutation> protectedMutation,
                                     RepositoryPtr repository) {
    const QString trigger = QStringLiteral("sipRegistration");
    const auto status = snapshot.status();
    const int maxAttempts = self->policy.maxAttempts();
    if (self->deferred && self->deferred->desired.sequence < sequence && self->deferred->token == token &&
        self->isCurrent(token)) {
        const auto parked = *self->deferred;
        const bool hasConverged = Impl::converged(parked.desired.mutation, snapshot);
        if (token->attempts < maxAttempts) {
            if (hasConverged) {
                self->decide(Severity::info, sequence, trigger, decision::convergedDeferred);
                self->clearDeferred();
                self->applyConvergence(parked.desired.mutation, snapshot);
                co_return;
            }
            self->decide(Severity::info, sequence, trigger, decision::replayDeferred);
            co_await replay(self, parked.desired, token, repository);
            co_return;
        }
        if (hasConverged) {
            self->decide(Severity::info, sequence, trigger, decision::convergedExhausted);
            self->clearDeferred();
            self->applyConvergence(parked.desired.mutation, snapshot);
            co_return;
        }
        self->decide(Severity::error, sequence, trigger, decision::terminalExhausted,
                     {{QStringLiteral("serverStatus"), clientEnumName(status)}});
        const auto failure = self->lastMutationFailure.value_or(unconfirmedFailure());
        self->clearDeferred();
        self->handleTerminal(failure, token, parked.desired.mutation);
        co_return;
    }
    if (protectedMutation && protectedMutation->token == token && self->isCurrent(token)) {
        if (Impl::converged(protectedMutation->desired.mutation, snapshot)) {
            self->decide(Severity::info, sequence, trigger, decision::convergedProtected);
            self->applyConvergence(protectedMutation->desired.mutation, snapshot);
        } else {
            self->decide(Severity::trace, sequence, trigger, decision::ignoreProtectedMutation);
        }
        co_return;
    }
    if (status == OperatorWorkStatus::offline || (!self->statusConfirmed && isAutomatic(status))) {
        if (self->desired.sequence >= sequence) {
            self->decide(Severity::trace, sequence, trigger, decision::waitForNewerDesired);
            co_return;
        }
        StatusMutation copy = self->desired.mutation;
        copy.owner = Owner::sipRecovery;
        copy.explicitChoice = false;
        self->desired = {copy, sequence};
        if (copy.kind == StatusMutation::Kind::manual) self->lastManualMutation = copy;
        auto recovery = self->beginIntent(Owner::sipRecovery, sequence);
        self->diagnose(Event::mutationQueued, Severity::info, recovery, copy);
        self->decide(Severity::info, sequence, trigger, decision::replayDesired);
        co_await replay(self, self->desired, recovery, repository);
        co_return;
    }
    if (isAutomatic(self->phaseTarget)) {
        if (status == self->phaseTarget) {
            self->statusConfirmed = true;
            self->applySnapshot(snapshot);
            self->decide(Severity::trace, sequence, trigger, decision::acceptMatchingAutomatic);
        } else {
            self->decide(Severity::trace, sequence, trigger, decision::ignoreDuringAutomaticPhase);
        }
        co_return;
    }
    if (isAutomatic(status)) {
        self->decide(Severity::info, sequence, trigger, decision::ignoreStaleAutomatic);
        co_return;
    }
    if (sequence >= self->desired.sequence) {
        self->decide(Severity::info, sequence, trigger, decision::acceptAuthoritative);
        self->acceptRecovery(snapshot, sequence);
        co_return;
    }
    self->decide(Severity::trace, sequence, trigger, decision::waitForNewerDesired);
}

// The ordinary table: the first rule that applies decides.
const QString &ordinaryDecision(OperatorWorkStatus server, OperatorWorkStatus phaseTarget) {
    if (server == OperatorWorkStatus::offline) return decision::ignoreOffline;
    if (isAutomatic(phaseTarget)) {
        return server == phaseTarget ? decision::acceptMatchingAutomatic
                                     : decision::ignoreDuringAutomaticPhase;
    }
    if (isAutomatic(server)) return decision::ignoreStaleAutomatic;
    return decision::acceptAuthoritative;
}

async::Future<void> runReconciliation(std::shared_ptr<Impl> self, QString trigger, qint64 generation,
                                      std::optional<ProtectedStatusMutation> protectedMutation,
                                      RepositoryPtr repository, qint64 sequence) {
    const bool sip = trigger == u"sipRegistration";
    const auto holds = [&] {
        return !self->closed && self->repository == repository && self->repositoryGeneration == generation &&
               !self->terminalFailure && (sip || !self->remoteOfflineLatched);
    };
    if (!holds()) co_return;
    self->diagnoseReconcile(Event::reconcileStarted, Severity::trace, sequence, trigger);
    const qint64 revision = self->snapshotRevision;
    const TokenPtr token = self->currentToken;
    std::optional<OperatorStatusSnapshot> snapshot;
    std::optional<VexoClientFailure> failure;
    try {
        const auto loaded = co_await repository->loadStatus();
        if (loaded.isSuccess()) {
            snapshot = loaded.value();
        } else {
            failure = loaded.failure();
        }
    } catch (...) {
        failure = unexpectedGetStatusFailure(std::current_exception());
    }
    if (!holds() || self->snapshotRevision != revision) co_return;
    if (self->remoteOfflineLatched) {
        self->decide(Severity::trace, sequence, trigger, decision::ignoreRemoteOfflineLatch);
        co_return;
    }
    if (snapshot) {
        self->diagnoseReconcile(Event::reconcileSnapshot, Severity::info, sequence, trigger,
                                {{QStringLiteral("serverStatus"), clientEnumName(snapshot->status())}});
        if (snapshot->status() == OperatorWorkStatus::blocked) {
            self->decide(Severity::warning, sequence, trigger, decision::acceptAuthoritativeBlocked);
            self->acceptAuthoritativeBlocked(*snapshot, sequence);
            co_return;
        }
    }
    const bool current = token ? token == self->currentToken && self->isCurrent(token) : !self->currentToken;
    if (!current || sequence < (token ? token->sequence : 0) || sequence < self->desired.sequence) {
        self->decide(Severity::trace, sequence, trigger, decision::ignoreSuperseded);
        co_return;
    }
    const bool exhaustedParked = sip && token && token->attempts >= self->policy.maxAttempts() &&
                                 self->deferred && self->deferred->token == token && self->isCurrent(token);
    if (failure || snapshot->status() == OperatorWorkStatus::unknown) {
        const auto reported = failure ? *failure : unknownStatusFailure(*snapshot);
        if (exhaustedParked) {
            self->decide(Severity::error, sequence, trigger,
                         failure ? decision::terminalGetStatusFailure : decision::terminalExhausted,
                         Impl::failureFields(reported));
            const auto terminal = self->lastMutationFailure.value_or(unconfirmedFailure());
            const auto mutation = self->deferred->desired.mutation;
            self->clearDeferred();
            self->handleTerminal(terminal, token, mutation);
            co_return;
        }
        self->decide(Severity::error, sequence, trigger, failure ? decision::failed : decision::rejectUnknown,
                     Impl::failureFields(reported));
        self->reportFailure(reported);
        co_return;
    }
    if (sip) {
        co_await recoveryDecision(self, *snapshot, sequence, token, protectedMutation, repository);
        co_return;
    }
    const QString &name = ordinaryDecision(snapshot->status(), self->phaseTarget);
    self->decide(Severity::info, sequence, trigger, name,
                 {{QStringLiteral("serverStatus"), clientEnumName(snapshot->status())}});
    if (name == decision::acceptMatchingAutomatic) {
        self->statusConfirmed = true;
        self->applySnapshot(*snapshot);
    } else if (name == decision::acceptAuthoritative) {
        self->phaseTarget = snapshot->status();
        self->statusConfirmed = true;
        self->applySnapshot(*snapshot);
    }
}

}  // namespace

void ClientOperatorStatusController::Impl::scheduleOrdinary() {
    const auto request = ordinaryRequest;
    if (!request || request->completer.isCompleted()) return;
    if (closed || terminalFailure || remoteOfflineLatched || desireGeneration != request->desireGeneration) {
        request->completer.complete();
        return;
    }
    if (!repository) return;
    const int run = request->nextAttempt();
    const qint64 sequence = ++sequenceCounter;
    auto self = shared_from_this();
    const auto repositoryNow = repository;
    const qint64 generation = repositoryGeneration;
    queue
        .run([self, request, run, repositoryNow, generation, sequence]() -> async::Future<void> {
            if (!request->isValid(run) || self->desireGeneration != request->desireGeneration) {
                return async::Future<void>::completed();
            }
            return runReconciliation(self, QStringLiteral("ordinary"), generation, std::nullopt,
                                     repositoryNow, sequence);
        })
        .onComplete([request, run](const async::Future<void> &done) {
            if (!request->isValid(run)) {
                if (done.hasError()) done.ignore();
                return;
            }
            if (done.hasError()) {
                request->completer.completeError(done.error());
            } else {
                request->completer.complete();
            }
        });
}

async::Future<void> ClientOperatorStatusController::reconcile(bool sipRegistration, bool ordinary) {
    auto self = impl_;
    if (ordinary && !sipRegistration) {
        if (self->closed || self->terminalFailure || self->remoteOfflineLatched)
            return async::Future<void>::completed();
        if (self->ordinaryRequest && !self->ordinaryRequest->completer.isCompleted()) {
            return self->ordinaryRequest->completer.future();
        }
        self->ordinaryRequest = std::make_shared<OrdinaryReconciliationRequest>();
        self->ordinaryRequest->desireGeneration = self->desireGeneration;
        auto future = self->ordinaryRequest->completer.future();
        self->scheduleOrdinary();
        return future;
    }
    if (sipRegistration && (self->closed || self->terminalFailure || !self->repository)) {
        return async::Future<void>::completed();
    }
    if (!sipRegistration && (self->closed || !self->repository)) return async::Future<void>::completed();
    std::optional<ProtectedStatusMutation> protectedMutation;
    if (self->pendingMutations > 0 && self->currentToken &&
        self->desired.sequence == self->currentToken->sequence) {
        protectedMutation = ProtectedStatusMutation{self->desired, self->currentToken};
    }
    const qint64 sequence = ++self->sequenceCounter;
    const QString trigger = sipRegistration ? QStringLiteral("sipRegistration") : QStringLiteral("ordinary");
    const auto repository = self->repository;
    const qint64 generation = self->repositoryGeneration;
    return self->queue.run([self, trigger, generation, protectedMutation, repository, sequence] {
        return runReconciliation(self, trigger, generation, protectedMutation, repository, sequence);
    });
}

}  // namespace vexo
