#include "client_operator/directory/client_operator_presence_controller.h"

#include "platform/async/scheduler.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

using Notifiers = QHash<QString, std::shared_ptr<ClientOperatorPresenceNotifier>>;

struct ClientOperatorPresenceController::Impl {
    std::shared_ptr<PresenceMonitorLease> lease;
    std::function<void(const VexoClientFailure &)> onFailure;
    Notifiers users;
    Notifiers queues;
    PresenceWatchSelection selection;
    std::optional<QString> lastFailureCode;
    async::StreamSubscription subscription;
    bool disposed = false;

    void report(const VexoClientFailure &failure) const {
        if (onFailure) onFailure(failure);
    }

    static void set(const Notifiers &notifiers, const QString &id, VexoPresenceValue value) {
        const auto found = notifiers.constFind(id);
        if (found != notifiers.constEnd()) (*found)->setValue(value);
    }

    void applySnapshot(const PresenceSnapshot &snapshot) {
        if (disposed || !(snapshot.selection() == selection)) return;
        if (snapshot.live()) lastFailureCode.reset();
        if (snapshot.failure() && snapshot.failure()->code() != lastFailureCode) {
            lastFailureCode = snapshot.failure()->code();
            report(*snapshot.failure());
        }
        if (snapshot.changedUserId()) {
            const QString id = canonicalId(*snapshot.changedUserId());
            set(users, id, snapshot.userPresence(id));
        } else if (snapshot.changedQueueId()) {
            const QString id = canonicalId(*snapshot.changedQueueId());
            set(queues, id, snapshot.queuePresence(id));
        } else {
            for (const QString &id : selection.canonicalUserIds()) set(users, id, snapshot.userPresence(id));
            for (const QString &id : selection.canonicalQueueIds())
                set(queues, id, snapshot.queuePresence(id));
        }
    }
};

namespace {

using Impl = ClientOperatorPresenceController::Impl;

async::Future<void> replaceSelection(std::shared_ptr<Impl> self, PresenceWatchSelection selection) {
    if (self->disposed || selection == self->selection) co_return;
    self->selection = selection;
    for (const auto &notifier : std::as_const(self->users))
        notifier->setValue(VexoPresenceValue::unspecified);
    for (const auto &notifier : std::as_const(self->queues))
        notifier->setValue(VexoPresenceValue::unspecified);
    std::exception_ptr error;
    try {
        co_await self->lease->updateSelection(selection);
    } catch (...) {
        error = std::current_exception();
    }
    // An error for a selection that has since been replaced is nobody's concern any more.
    if (!error || self->disposed || !(selection == self->selection)) co_return;
    self->report(VexoClientFailure(
        QStringLiteral("monitor.presence_selection_failed"),
        QStringLiteral("Presence selection could not be replaced."),
        QStringLiteral("monitor.replace_selection"), QStringLiteral("monitor"),
        {.retryability = VexoClientFailureRetryability::afterReconnect,
         .details = value::ValueMap(
             {{QStringLiteral("userCount"), value::Value(static_cast<qint64>(selection.userIds().size()))},
              {QStringLiteral("queueCount"),
               value::Value(static_cast<qint64>(selection.queueIds().size()))}}),
         .cause = error,
         .stackTrace = async::stackTraceOf(error)}));
}

}  // namespace

ClientOperatorPresenceController::ClientOperatorPresenceController(
    std::shared_ptr<PresenceMonitor> monitor, std::function<void(const VexoClientFailure &)> onFailure)
    : impl_(std::make_shared<Impl>()) {
    impl_->onFailure = std::move(onFailure);
    impl_->lease = monitor->openLease();
    impl_->subscription = impl_->lease->snapshots().listen(
        [self = impl_.get()](const PresenceSnapshot &snapshot) { self->applySnapshot(snapshot); });
}

ClientOperatorPresenceController::~ClientOperatorPresenceController() {
    dispose();
}

void ClientOperatorPresenceController::watchEntries(const ClientOperatorDirectoryEntries &entries) {
    PresenceWatchSelectionFields fields;
    for (const auto &entry : entries) {
        if (entry->placeholder || text::trim(entry->id).isEmpty()) continue;
        (entry->kind == ClientOperatorDirectoryTargetKind::user ? fields.userIds : fields.queueIds)
            .append(entry->id);
    }
    replaceSelection(impl_, PresenceWatchSelection(std::move(fields))).ignore();
}

std::shared_ptr<ClientOperatorPresenceNotifier> ClientOperatorPresenceController::notifierFor(
    const ClientOperatorDirectoryEntry &entry) {
    const bool user = entry.kind == ClientOperatorDirectoryTargetKind::user;
    const QString id = canonicalId(entry.id);
    Notifiers &notifiers = user ? impl_->users : impl_->queues;
    const auto found = notifiers.constFind(id);
    if (found != notifiers.constEnd()) return *found;
    VexoPresenceValue current = VexoPresenceValue::unspecified;
    if (!impl_->disposed) {
        const PresenceSnapshot &snapshot = impl_->lease->snapshot();
        if (snapshot.selection() == impl_->selection)
            current = user ? snapshot.userPresence(id) : snapshot.queuePresence(id);
    }
    auto notifier = std::make_shared<ClientOperatorPresenceNotifier>(current);
    if (impl_->disposed) {
        notifier->close();
        return notifier;
    }
    notifiers.insert(id, notifier);
    return notifier;
}

void ClientOperatorPresenceController::dispose() {
    if (impl_->disposed) return;
    impl_->disposed = true;
    impl_->subscription.cancel().ignore();
    impl_->lease->close().ignore();
    for (const auto &notifier : std::as_const(impl_->users)) notifier->close();
    for (const auto &notifier : std::as_const(impl_->queues)) notifier->close();
    impl_->users.clear();
    impl_->queues.clear();
}

}  // namespace vexo
