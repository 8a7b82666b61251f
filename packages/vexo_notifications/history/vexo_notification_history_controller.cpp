#include "vexo_notifications/history/vexo_notification_history_controller.h"

#include "platform/async/background.h"
#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"
#include "vexo_notifications/history/vexo_notification_history_codec.h"

namespace vexo {

namespace {

std::optional<QString> redacted(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    return VexoNotificationRedactor::redactText(*text);
}

// The redactor's text and detail rules, applied to an entry read back from storage. They are
// idempotent, so an entry this program wrote comes back unchanged.
VexoNotification redactedEntry(const VexoNotification &notification) {
    VexoNotificationFields fields = notification.fields();
    fields.code = VexoNotificationRedactor::redactText(fields.code);
    fields.title = VexoNotificationRedactor::redactText(fields.title);
    fields.message = VexoNotificationRedactor::redactText(fields.message);
    fields.operation = redacted(fields.operation);
    fields.correlationId = redacted(fields.correlationId);
    fields.aggregationKey = redacted(fields.aggregationKey);
    fields.stackTrace = redacted(fields.stackTrace);
    if (fields.messageAccent)
        fields.messageAccent->text = VexoNotificationRedactor::redactText(fields.messageAccent->text);
    VexoNotificationDetails details;
    for (const auto &[key, value] : fields.details) {
        details.set(key, VexoNotificationRedactor::isSensitiveDetailKey(key)
                             ? VexoNotificationRedactor::placeholder()
                             : VexoNotificationRedactor::redactText(value));
    }
    fields.details = std::move(details);
    return VexoNotification(std::move(fields));
}

async::Future<void> encodeAndWrite(std::shared_ptr<VexoNotificationHistoryStorage> storage,
                                   VexoNotificationHistoryDocument document) {
    auto encoding =
        async::runInBackground([document] { return VexoNotificationHistoryCodec::encode(document); });
    const QString text = co_await encoding;
    co_await storage->write(text);
}

QString checkedAgentId(const QString &agentId) {
    QString trimmed = agentId.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("agentId"));
    return trimmed;
}

}  // namespace

VexoNotificationHistoryController::VexoNotificationHistoryController(
    QString agentId, VexoNotificationCenter &center, ErrorCallback onError,
    std::shared_ptr<VexoNotificationHistoryStorage> storage, async::Scheduler &scheduler)
    : agentId_(checkedAgentId(agentId)),
      center_(center),
      onError_(std::move(onError)),
      storage_(std::move(storage)),
      scheduler_(scheduler) {}

async::Future<void> VexoNotificationHistoryController::start() {
    if (state_ == State::closed)
        throw StateError(QStringLiteral("Notification history controller is closed."));
    if (state_ == State::started) co_return;
    state_ = State::started;
    const auto alive = alive_.token();

    const DateTime cutoff = scheduler_.now().toLocal().add(-std::chrono::duration_cast<Duration>(retention));
    const auto retained = [cutoff](const VexoNotification &notification) {
        return !(notification.lastOccurredAt() < cutoff);
    };
    std::vector<VexoNotification> current;
    for (const VexoNotification &notification : center_.snapshot().notifications()) {
        if (retained(notification)) current.push_back(notification);
    }

    std::vector<VexoNotification> merged;
    std::exception_ptr failure;
    try {
        const std::optional<QString> text = co_await storage_->read();
        if (text && !text->trimmed().isEmpty()) {
            auto decoding =
                async::runInBackground([text = *text] { return VexoNotificationHistoryCodec::decode(text); });
            const VexoNotificationHistoryDocument document = co_await decoding;
            if (document.agentId == agentId_) {
                for (const VexoNotification &notification : document.notifications) {
                    if (retained(notification)) merged.push_back(redactedEntry(notification));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
        merged.clear();
    }
    if (!alive || state_ != State::started) co_return;
    if (failure) report(failure);

    // The centre keeps the last of one id, so the current entries go after the stored ones.
    merged.insert(merged.end(), current.begin(), current.end());
    center_.replaceAll(merged);
    events_ = center_.events().listen(alive_.guard([this](const VexoNotificationEvent &) { save(); }));
    save();
    co_await flush();
}

void VexoNotificationHistoryController::save(bool allowClosed) {
    switch (state_) {
        case State::created:
            return;
        case State::closed:
            if (!allowClosed) return;
            break;
        case State::started:
            break;
    }
    ++requested_;
    if (writing_) return;
    writing_ = true;
    runWriteLoop().ignore();
}

async::Future<void> VexoNotificationHistoryController::runWriteLoop() {
    const auto alive = alive_.token();
    while (written_ < requested_) {
        co_await async::delay(scheduler_, std::chrono::milliseconds(0));
        if (!alive) co_return;
        // Noted with the snapshot, after the coalescing delay: what arrived during it is in this pass.
        const quint64 noted = requested_;
        // The snapshot is an immutable value: encoding it and the file work run off this thread.
        auto pass = encodeAndWrite(
            storage_, VexoNotificationHistoryDocument{agentId_, center_.snapshot().notifications()});
        std::exception_ptr failure;
        try {
            co_await pass;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        if (failure) report(failure);
        written_ = noted;
    }
    writing_ = false;
    auto waiters = std::move(flushWaiters_);
    flushWaiters_.clear();
    for (auto &waiter : waiters) waiter.complete();
}

async::Future<void> VexoNotificationHistoryController::flush() {
    if (!writing_) return async::Future<void>::completed();
    async::Completer<void> completer(scheduler_);
    auto future = completer.future();
    flushWaiters_.push_back(std::move(completer));
    return future;
}

async::Future<void> VexoNotificationHistoryController::close() {
    if (state_ == State::closed) co_return;
    const bool hadStarted = state_ == State::started;
    state_ = State::closed;
    const auto alive = alive_.token();
    if (events_) {
        auto subscription = std::move(*events_);
        events_.reset();
        co_await subscription.cancel();
        if (!alive) co_return;
    }
    if (hadStarted) {
        save(true);
        co_await flush();
    }
}

void VexoNotificationHistoryController::report(std::exception_ptr error) const {
    if (onError_) onError_(error, async::stackTraceOf(error));
}

}  // namespace vexo
