#include "client_operator/status/client_operator_call_workflow.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <set>

#include "platform/async/serial_chain.h"
#include "platform/async/timer.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/directory/directory_lookup.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Event = ClientOperatorStatusDiagnosticEvent;
using Severity = ClientOperatorStatusDiagnosticSeverity;

constexpr Duration countdownTick = 1s;
constexpr Duration missedCallReconciliationDelay = 3s;
constexpr Duration admissionRetryDelay = 1s;
constexpr int admissionAttempts = 3;

std::optional<QString> normalised(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    auto trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool isRestricting(OperatorWorkStatus status) {
    return status == OperatorWorkStatus::onBreak || status == OperatorWorkStatus::blocked ||
           status == OperatorWorkStatus::offline;
}

bool isEligibleConnected(const VexoCallCardSnapshot &card) {
    return card.connectedAt && card.purpose != VexoCallPurpose::supervisorSpy && !card.awaitingRemoteParty;
}

std::optional<OperatorWorkStatus> requestedWorkStatus(VexoRequestedOperatorStatus requested) {
    switch (requested) {
        case VexoRequestedOperatorStatus::blocked:
            return OperatorWorkStatus::blocked;
        case VexoRequestedOperatorStatus::onBreak:
            return OperatorWorkStatus::onBreak;
        case VexoRequestedOperatorStatus::available:
            return OperatorWorkStatus::available;
        case VexoRequestedOperatorStatus::notDisturb:
            return OperatorWorkStatus::notDisturb;
        case VexoRequestedOperatorStatus::offline:
            return OperatorWorkStatus::offline;
        case VexoRequestedOperatorStatus::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

// The user part of a From address: a sip or sips URI's user, else the text before "@", lower-cased
// and only when it reads as a user id.
std::optional<QString> senderUserPart(const QString &address) {
    static const QRegularExpression userId(QStringLiteral("^[a-z0-9_-]{2,64}$"));
    auto text = address.trimmed();
    const auto colon = text.indexOf(u':');
    const bool hasScheme = colon > 0 && !text.left(colon).contains(u'@');
    if (hasScheme) {
        const auto scheme = text.left(colon).toLower();
        if (scheme != QStringLiteral("sip") && scheme != QStringLiteral("sips")) return std::nullopt;
        text = text.mid(colon + 1);
        const auto parameters = text.indexOf(u';');
        if (parameters >= 0) text.truncate(parameters);
    }
    const auto parts = text.split(u'@');
    if (hasScheme ? parts.size() != 2 : parts.size() > 2) return std::nullopt;
    if (parts.size() == 2 && parts[0].isEmpty()) return std::nullopt;
    const auto user = parts[0].toLower();
    if (!userId.match(user).hasMatch()) return std::nullopt;
    return user;
}

QString errorDetail(const std::exception_ptr &error) {
    return async::errorText(error);
}

}  // namespace

QString clientOperatorWorkStatusLabel(OperatorWorkStatus status) {
    switch (status) {
        case OperatorWorkStatus::unknown:
            return QStringLiteral("Статус неизвестен");
        case OperatorWorkStatus::available:
            return QStringLiteral("Готов");
        case OperatorWorkStatus::postProcessing:
            return QStringLiteral("Обработка");
        case OperatorWorkStatus::onBreak:
            return QStringLiteral("Перерыв");
        case OperatorWorkStatus::notDisturb:
            return QStringLiteral("Занят");
        case OperatorWorkStatus::blocked:
            return QStringLiteral("Блокировка");
        case OperatorWorkStatus::offline:
            return QStringLiteral("Офлайн");
        case OperatorWorkStatus::onCall:
            return QStringLiteral("Вызов");
    }
    return QStringLiteral("Статус неизвестен");
}

VexoNotificationDraft ClientOperatorRemoteStatusChange::toNotificationDraft(
    const DirectorySnapshot *directory, quint32 statusColor) const {
    const auto label = clientOperatorWorkStatusLabel(status);
    const auto note = normalised(comment);
    const auto supervisor = normalised(supervisorId);
    QString message;
    if (origin == ClientOperatorRemoteStatusOrigin::system) {
        if (status == OperatorWorkStatus::blocked && note && note->toUpper() == QStringLiteral("NO_ANSWER")) {
            message = QStringLiteral(
                "Система установила статус «Блокировка»: не отвечен вызов по групповому номеру.");
        } else {
            message = QStringLiteral("Система установила статус «") + label + QStringLiteral("».");
            if (note) message += QStringLiteral(" Причина: ") + *note;
        }
    } else {
        std::optional<QString> name;
        if (directory && supervisor) {
            if (const auto user = findDirectoryEntity(directory->users(), DirectoryLookup::id(*supervisor))) {
                name = normalised(user->name);
            }
        }
        if (!name) name = supervisor;
        message = QStringLiteral("Супервизор");
        if (name) message += QStringLiteral(" «") + *name + QStringLiteral("»");
        message += QStringLiteral(" установил статус «") + label + QStringLiteral("».");
        if (note) message += QStringLiteral(" Комментарий: ") + *note;
    }
    const QStringList key{clientEnumName(origin), clientEnumName(status),
                          supervisor.value_or(QString()).toLower(), note.value_or(QString()).toLower()};
    return VexoNotificationDraft(QStringLiteral("operator.status_changed_remotely"), message,
                                 QStringLiteral("operator.remote_status"),
                                 VexoNotificationSeverity::information, VexoNotificationSource::other,
                                 {.fallbackTitle = QStringLiteral("Статус изменён"),
                                  .correlationId = normalised(requestId),
                                  .aggregationKey = key.join(u'|'),
                                  .messageAccent = VexoNotificationMessageAccent{label, statusColor}});
}

struct ClientOperatorCallWorkflow::Impl : std::enable_shared_from_this<Impl> {
    Impl(async::Scheduler &scheduler, VexoCallingController &calling, ClientOperatorStatusController &status,
         QString userId, Duration defaultDuration, ClientOperatorCallWorkflowCallbacks callbacks)
        : scheduler(scheduler),
          calling(calling),
          status(status),
          userId(std::move(userId)),
          defaultDuration(defaultDuration),
          callbacks(std::move(callbacks)) {}

    async::Scheduler &scheduler;
    VexoCallingController &calling;
    ClientOperatorStatusController &status;
    QString userId;
    Duration defaultDuration;
    ClientOperatorCallWorkflowCallbacks callbacks;

    ClientOperatorCallAreaState state;
    async::StreamController<ClientOperatorCallAreaState> states =
        async::StreamController<ClientOperatorCallAreaState>::replayLatest(async::Delivery::synchronous);
    ClientOperatorCallSessionCollector collector;

    bool postProcessing = false;
    std::optional<DateTime> deadline;
    std::optional<Duration> pausedRemaining;
    std::optional<ClientOperatorCallSessionReport> report;
    bool postProcessingRequested = false;
    int liveCalls = 0;
    bool eligibleConnected = false;
    std::set<QString> seenMissedCalls;
    async::Timer countdown;
    async::Timer missedCallTimer;
    async::Timer admissionRetry;
    bool sipReady = false;
    std::optional<bool> desiredRestriction;
    std::optional<bool> appliedRestriction;
    qint64 admissionEpoch = 0;
    int admissionAttemptCount = 0;
    bool admissionInFlight = false;
    bool pendingRemoteOffline = false;
    async::SerialChain commands;
    async::SerialChain admission;
    bool disposed = false;
    async::Lifetime listening;

    OperatorWorkStatus snapshotStatus() const { return status.state().snapshot().status(); }

    void diagnostic(Event event, Severity severity,
                    const QList<ClientOperatorStatusDiagnosticField> &fields) {
        if (!callbacks.onDiagnostic) return;
        auto sink = callbacks.onDiagnostic;
        try {
            sink(ClientOperatorStatusDiagnostic(scheduler.now().toUtc(), event, severity, fields));
        } catch (...) {
            // A failing sink must not break the call cycle.
        }
    }

    void issue(QString code, QString message, bool userVisible, const std::exception_ptr &error = {},
               std::optional<QString> detail = {}) {
        if (!callbacks.onIssue) return;
        ClientOperatorCallWorkflowIssue raised{.code = std::move(code),
                                               .message = std::move(message),
                                               .detail = std::move(detail),
                                               .userVisible = userVisible};
        if (error) {
            raised.detail = errorDetail(error);
            const auto trace = async::stackTraceOf(error);
            if (!trace.isEmpty()) raised.stackTrace = trace;
        }
        auto sink = callbacks.onIssue;
        sink(raised);
    }

    void replaceState(ClientOperatorCallAreaState next) {
        if (disposed || next == state) return;
        state = std::move(next);
        states.add(state);
    }

    // --- View state ---

    void handleCallingState(const VexoCallingViewState &view) {
        if (disposed) return;
        const bool ready = view.footer.overall == VexoCallingStatusKind::ready;
        if (ready && !sipReady) {
            appliedRestriction.reset();
            ++admissionEpoch;
            admissionAttemptCount = 0;
        }
        sipReady = ready;
        if (sipReady) applyAdmission();

        liveCalls = static_cast<int>(view.calls.size());
        eligibleConnected = std::any_of(view.calls.begin(), view.calls.end(), isEligibleConnected);
        trackMissedCalls(view);

        if (postProcessing && liveCalls > 0) {
            pauseCountdown();
            if (eligibleConnected) abandonPostProcessing();
        }
        collector.update(scheduler.now(), view);
        requestPostProcessingIfDue();

        if (liveCalls == 0) {
            carryOutPendingOffline();
            if (postProcessing && pausedRemaining) {
                resumeCountdown();
                return;
            }
            if (!postProcessing && collector.hasTracked() && !isRestricting(snapshotStatus())) {
                lastCallEnded();
                return;
            }
            if (!postProcessing) resetSession();
        }
        publish();
    }

    void resetSession() {
        collector.clear();
        postProcessingRequested = false;
    }

    Duration postProcessingDuration() const {
        QStringList ids;
        for (const auto &id : collector.incomingQueueIds()) ids.append(id.trimmed());
        return status.state().queuePolicy().durationFor(ids, defaultDuration);
    }

    void requestPostProcessingIfDue() {
        if (disposed || postProcessingRequested || !eligibleConnected) return;
        if (!collector.hasTracked()) return;
        const auto duration = postProcessingDuration();
        if (duration <= Duration::zero()) return;
        const auto context = collector.postProcessingContext();
        if (!context) return;
        postProcessingRequested = true;
        diagnostic(Event::callCycleProcessingRequested, Severity::info,
                   {{QStringLiteral("target"), clientEnumName(OperatorWorkStatus::postProcessing)},
                    {QStringLiteral("durationSeconds"), wholeSeconds(duration)},
                    {QStringLiteral("currentStatus"), clientEnumName(snapshotStatus())}});
        (void)runPostProcessingRequest(shared_from_this(),
                                       OperatorPostProcessingContext(context->callId, context->phone));
    }

    static async::Future<void> runPostProcessingRequest(std::shared_ptr<Impl> self,
                                                        OperatorPostProcessingContext context) {
        auto requested = self->status.requestPostProcessing(std::move(context));
        bool accepted = false;
        try {
            accepted = co_await requested;
        } catch (...) {
            accepted = false;
        }
        if (!accepted && !self->disposed && !self->status.hasDeferredStatus()) {
            self->postProcessingRequested = false;
        }
    }

    static qint64 wholeSeconds(Duration duration) {
        return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    }

    void lastCallEnded() {
        if (postProcessing) return;
        const auto duration = postProcessingDuration();
        auto built = collector.buildReport();
        const bool restoreNow = duration <= Duration::zero() || !built;
        diagnostic(Event::callCycleLastCallEnded, Severity::info,
                   {{QStringLiteral("durationSeconds"), wholeSeconds(std::max(duration, Duration::zero()))},
                    {QStringLiteral("action"), restoreNow ? "restoreNow" : "startTimer"},
                    {QStringLiteral("currentStatus"), clientEnumName(snapshotStatus())}});
        if (restoreNow) {
            (void)finish(shared_from_this(), QStringLiteral("zeroDuration"));
            return;
        }
        postProcessing = true;
        report = std::move(built);
        startCountdown(duration);
        replaceState({.mode = ClientOperatorCallAreaMode::postProcessing,
                      .postProcessingDuration = duration,
                      .postProcessingRemaining = duration,
                      .report = report});
    }

    // --- Countdown ---

    void startCountdown(Duration duration) {
        countdown.cancel();
        deadline = scheduler.now().add(duration);
        auto weak = weak_from_this();
        countdown = scheduler.schedulePeriodic(countdownTick, [weak] {
            if (auto self = weak.lock()) self->tick();
        });
    }

    Duration remainingTime() const {
        if (!deadline) return Duration::zero();
        const auto left = deadline->difference(scheduler.now());
        if (left < 1us) return Duration::zero();
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(left);
        return std::chrono::duration_cast<Duration>(seconds);
    }

    void tick() {
        if (disposed || !postProcessing || !deadline) return;
        const auto remaining = remainingTime();
        if (remaining > Duration::zero()) {
            if (state.mode == ClientOperatorCallAreaMode::postProcessing && state.report) {
                auto next = state;
                next.postProcessingRemaining = remaining;
                replaceState(std::move(next));
            }
            return;
        }
        (void)finish(shared_from_this(), QStringLiteral("timerElapsed"));
    }

    void pauseCountdown() {
        if (!postProcessing || pausedRemaining) return;
        pausedRemaining = remainingTime();
        countdown.cancel();
        deadline.reset();
        replaceState({.mode = ClientOperatorCallAreaMode::calls, .hasActiveCall = true});
    }

    void resumeCountdown() {
        const auto remaining = pausedRemaining.value_or(state.postProcessingRemaining);
        pausedRemaining.reset();
        if (remaining <= Duration::zero()) {
            (void)finish(shared_from_this(), QStringLiteral("timerElapsed"));
            return;
        }
        startCountdown(remaining);
        publish(remaining);
    }

    void abandonPostProcessing() {
        countdown.cancel();
        deadline.reset();
        pausedRemaining.reset();
        report.reset();
        postProcessing = false;
        resetSession();
        publish();
    }

    static async::Future<void> finish(std::shared_ptr<Impl> self, QString trigger) {
        const auto target = self->status.lastManualWorkStatus();
        const auto comment = self->status.lastManualComment();
        self->diagnostic(Event::callCycleRestoreRequested, Severity::info,
                         {{QStringLiteral("trigger"), trigger},
                          {QStringLiteral("target"), clientEnumName(target)},
                          {QStringLiteral("currentStatus"), clientEnumName(self->snapshotStatus())}});
        self->abandonPostProcessing();
        auto restored = self->status.restoreManualStatus(comment, target);
        bool applied = false;
        try {
            applied = co_await restored;
        } catch (...) {
            applied = false;
        }
        if (self->disposed) co_return;
        self->diagnostic(Event::callCycleRestoreFinished, applied ? Severity::info : Severity::warning,
                         {{QStringLiteral("trigger"), trigger},
                          {QStringLiteral("target"), clientEnumName(target)},
                          {QStringLiteral("applied"), applied},
                          {QStringLiteral("awaitingRegistration"), self->status.hasDeferredStatus()},
                          {QStringLiteral("currentStatus"), clientEnumName(self->snapshotStatus())}});
    }

    void publish(std::optional<Duration> remaining = {}) {
        if (disposed) return;
        if (liveCalls > 0) {
            replaceState({.mode = ClientOperatorCallAreaMode::calls, .hasActiveCall = true});
            return;
        }
        if (!postProcessing || !report || pausedRemaining) {
            const auto &snapshot = status.state().snapshot();
            switch (snapshot.status()) {
                case OperatorWorkStatus::onBreak:
                    replaceState(
                        {.mode = ClientOperatorCallAreaMode::onBreak, .statusComment = snapshot.comment()});
                    return;
                case OperatorWorkStatus::blocked:
                    replaceState(
                        {.mode = ClientOperatorCallAreaMode::blocked, .statusComment = snapshot.comment()});
                    return;
                default:
                    replaceState({});
                    return;
            }
        }
        const bool already = state.mode == ClientOperatorCallAreaMode::postProcessing;
        replaceState(
            {.mode = ClientOperatorCallAreaMode::postProcessing,
             .postProcessingDuration = already ? state.postProcessingDuration : postProcessingDuration(),
             .postProcessingRemaining = remaining ? *remaining
                                        : already ? state.postProcessingRemaining
                                                  : remainingTime(),
             .report = report});
    }

    // --- Missed queue calls ---

    void trackMissedCalls(const VexoCallingViewState &view) {
        std::set<QString> present;
        for (const auto &card : view.endedCalls) present.insert(card.callId.value());
        std::erase_if(seenMissedCalls, [&](const QString &id) { return !present.contains(id); });
        bool fresh = false;
        for (const auto &card : view.endedCalls) {
            if (card.isMissedIncomingCall() && seenMissedCalls.insert(card.callId.value()).second)
                fresh = true;
        }
        if (!fresh) return;
        missedCallTimer.cancel();
        auto weak = weak_from_this();
        missedCallTimer = scheduler.schedule(missedCallReconciliationDelay, [weak] {
            if (auto self = weak.lock()) self->missedCallTimerFired();
        });
    }

    void missedCallTimerFired() {
        missedCallTimer = {};
        if (disposed || status.isClosed() || !status.hasRepository()) return;
        const auto current = snapshotStatus();
        if (current == OperatorWorkStatus::blocked || current == OperatorWorkStatus::offline) return;
        (void)status.reconcile(false, true);
    }

    // --- Admission ---

    void updateAdmission() {
        const bool desire = isRestricting(snapshotStatus());
        const auto previous = desiredRestriction;
        if (previous != desire) {
            ++admissionEpoch;
            admissionAttemptCount = 0;
        }
        desiredRestriction = desire;
        if (previous == desire && appliedRestriction == desire) return;
        admissionRetry.cancel();
        applyAdmission();
    }

    void applyAdmission() {
        if (disposed || !sipReady || !desiredRestriction || admissionInFlight) return;
        if (appliedRestriction == desiredRestriction) return;
        admissionInFlight = true;
        auto self = shared_from_this();
        const auto epoch = admissionEpoch;
        (void)admission.run([self, epoch] { return runAdmission(self, epoch); });
    }

    static async::Future<void> runAdmission(std::shared_ptr<Impl> self, qint64 epoch) {
        const bool desire = self->desiredRestriction.value_or(false);
        if (!self->disposed && epoch == self->admissionEpoch && self->sipReady) {
            auto applied = self->calling.setIncomingCallsBlocked(desire);
            std::exception_ptr failure;
            try {
                co_await applied;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self->disposed && epoch == self->admissionEpoch) {
                if (!failure) {
                    self->appliedRestriction = desire;
                    self->admissionAttemptCount = 0;
                } else {
                    self->appliedRestriction.reset();
                    ++self->admissionAttemptCount;
                    if (self->admissionAttemptCount < admissionAttempts && self->sipReady) {
                        auto weak = std::weak_ptr<Impl>(self);
                        self->admissionRetry = self->scheduler.schedule(admissionRetryDelay, [weak] {
                            if (auto retried = weak.lock()) retried->applyAdmission();
                        });
                    }
                    if (self->admissionAttemptCount >= admissionAttempts) {
                        self->issue(QStringLiteral("operator.incoming_admission_failed"),
                                    QStringLiteral("Не удалось изменить режим приёма входящих вызовов."),
                                    true, failure);
                    }
                }
            }
        }
        self->admissionInFlight = false;
        if (!self->disposed && epoch != self->admissionEpoch) self->applyAdmission();
    }

    // --- Status ---

    void handleStatusChanged() {
        if (disposed) return;
        const auto current = snapshotStatus();
        if (current == OperatorWorkStatus::blocked || current == OperatorWorkStatus::offline)
            missedCallTimer.cancel();
        updateAdmission();
        if (current != OperatorWorkStatus::offline) pendingRemoteOffline = false;
        if (postProcessing && !status.state().commandPending() && !status.hasDeferredStatus() &&
            current != OperatorWorkStatus::postProcessing && current != OperatorWorkStatus::onCall) {
            abandonPostProcessing();
        }
        requestPostProcessingIfDue();
        publish();
    }

    // --- Remote commands ---

    void handleIntegrationEvent(const VexoCallingIntegrationEvent &event) {
        if (disposed) return;
        const auto *command = std::get_if<VexoOperatorStatusCommandEvent>(&event);
        if (!command) return;
        const auto requested = requestedWorkStatus(command->message.requestedStatus());
        if (!requested) {
            const auto raw =
                normalised(command->message.body) ? command->message.body : command->message.state;
            issue(QStringLiteral("operator.remote_status_unknown"),
                  QStringLiteral("Получена неизвестная команда статуса оператора."), true, {},
                  raw.value_or(QString()));
            return;
        }
        const auto managerId = normalised(command->message.managerId);
        if (managerId) {
            // Anyone registered can send a MESSAGE naming a manager: only the manager's own
            // address may speak for it.
            const auto sender = senderUserPart(command->received.sender().value());
            if (!sender || *sender != managerId->toLower()) {
                issue(QStringLiteral("operator.remote_status_sender_mismatch"),
                      QStringLiteral("Команда статуса от другого отправителя отклонена."), false);
                return;
            }
        }
        auto self = shared_from_this();
        (void)commands.run([self, status = *requested, message = command->message] {
            return runCommand(self, status, message);
        });
    }

    static async::Future<void> runCommand(std::shared_ptr<Impl> self, OperatorWorkStatus requested,
                                          VexoOperatorStatusMessage message) {
        if (self->disposed) co_return;
        const auto cause = normalised(message.cause);
        const auto managerId = normalised(message.managerId);
        const auto requestId = normalised(message.requestId);
        self->status.applyRemoteStatus(requested, managerId.has_value(), cause);
        if (self->disposed) co_return;
        if (auto sink = self->callbacks.onRemoteStatusChange) {
            sink({.status = requested,
                  .origin = managerId ? ClientOperatorRemoteStatusOrigin::supervisor
                                      : ClientOperatorRemoteStatusOrigin::system,
                  .comment = cause,
                  .supervisorId = managerId,
                  .requestId = requestId});
        }
        if (self->disposed) co_return;
        if (managerId && requestId) {
            auto sent = self->calling.sendStatusAcknowledgement(message, self->userId);
            try {
                co_await sent;
            } catch (...) {
                if (self->disposed) co_return;
                self->issue(QStringLiteral("operator.remote_status_ack_failed"),
                            QStringLiteral("Не удалось подтвердить удалённую смену статуса."), false,
                            std::current_exception());
            }
            if (self->disposed) co_return;
        }
        if (requested == OperatorWorkStatus::offline &&
            self->snapshotStatus() == OperatorWorkStatus::offline) {
            self->pendingRemoteOffline = true;
        }
        self->carryOutPendingOffline();
        self->publish();
    }

    void carryOutPendingOffline() {
        if (!pendingRemoteOffline || liveCalls > 0) return;
        pendingRemoteOffline = false;
        if (!callbacks.onSignOut) return;
        (void)runSignOut(shared_from_this());
    }

    static async::Future<void> runSignOut(std::shared_ptr<Impl> self) {
        auto signOut = self->callbacks.onSignOut;
        try {
            auto done = signOut(OperatorWorkStatus::offline);
            co_await done;
        } catch (...) {
            if (self->disposed) co_return;
            self->issue(QStringLiteral("operator.remote_status_restriction_failed"),
                        QStringLiteral("Не удалось завершить рабочую сессию оператора."), true,
                        std::current_exception());
        }
    }

    void dispose() {
        if (disposed) return;
        disposed = true;
        countdown.cancel();
        missedCallTimer.cancel();
        admissionRetry.cancel();
        ++admissionEpoch;
        listening.end();
        callbacks = {};
    }
};

ClientOperatorCallWorkflow::ClientOperatorCallWorkflow(async::Scheduler &scheduler,
                                                       VexoCallingController &calling,
                                                       ClientOperatorStatusController &status, QString userId,
                                                       Duration defaultPostProcessingDuration,
                                                       ClientOperatorCallWorkflowCallbacks callbacks)
    : impl_(std::make_shared<Impl>(scheduler, calling, status, std::move(userId),
                                   defaultPostProcessingDuration, std::move(callbacks))) {
    std::weak_ptr<Impl> weak = impl_;
    impl_->states.add(impl_->state);
    status.states().listen(impl_->listening, [weak](const ClientOperatorStatusState &) {
        if (auto self = weak.lock()) self->handleStatusChanged();
    });
    calling.viewStates().listen(impl_->listening, [weak](const VexoCallingViewState &view) {
        if (auto self = weak.lock()) self->handleCallingState(view);
    });
    calling.integrationEvents().listen(impl_->listening, [weak](const VexoCallingIntegrationEvent &event) {
        if (auto self = weak.lock()) self->handleIntegrationEvent(event);
    });
    impl_->handleStatusChanged();
    impl_->handleCallingState(calling.viewState());
}

ClientOperatorCallWorkflow::~ClientOperatorCallWorkflow() {
    impl_->dispose();
}

const ClientOperatorCallAreaState &ClientOperatorCallWorkflow::state() const {
    return impl_->state;
}

async::Stream<ClientOperatorCallAreaState> ClientOperatorCallWorkflow::states() const {
    return impl_->states.stream();
}

OperatorWorkStatus ClientOperatorCallWorkflow::displayStatus() const {
    if (impl_->state.hasActiveCall) return OperatorWorkStatus::onCall;
    if (impl_->state.mode == ClientOperatorCallAreaMode::postProcessing)
        return OperatorWorkStatus::postProcessing;
    return impl_->snapshotStatus();
}

async::Future<void> ClientOperatorCallWorkflow::finishPostProcessing() {
    if (impl_->disposed || !impl_->postProcessing) return async::Future<void>::completed();
    return Impl::finish(impl_, QStringLiteral("manualFinish"));
}

void ClientOperatorCallWorkflow::dispose() {
    impl_->dispose();
}

}  // namespace vexo
