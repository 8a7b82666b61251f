#include "vexo_notifications/center/vexo_notification_center.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_notifications/center/vexo_notification_catalog.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"

namespace vexo {
namespace {

const QString technicalMessageKey = QStringLiteral("technical_message");

// The streams belong to the centre's scheduler, whichever is current where the centre is made:
// that is where a throwing listener is reported.
template <class T>
async::StreamController<T> synchronousOn(async::Scheduler &scheduler) {
    const async::Scheduler::CurrentScope scope(scheduler);
    return async::StreamController<T>(async::Delivery::synchronous);
}

QString aggregationKey(VexoNotificationSource source, const QString &code, const QString &message,
                       const std::optional<QString> &correlationId,
                       const std::optional<QString> &explicitKey) {
    const QString head = notificationName(source) + u'|' + code + u'|';
    if (explicitKey) return head + QStringLiteral("aggregation|") + *explicitKey;
    return head + message + u'|' + correlationId.value_or(QString());
}

QString aggregationKeyOf(const VexoNotificationDraft &draft) {
    return aggregationKey(draft.source(), draft.code(), draft.message(), draft.correlationId(),
                          draft.aggregationKey());
}

// A stored entry stands for its producer's text where the catalog showed another one.
QString aggregationKeyOf(const VexoNotification &notification) {
    return aggregationKey(notification.source(), notification.code(),
                          notification.details().value(technicalMessageKey).value_or(notification.message()),
                          notification.correlationId(), notification.aggregationKey());
}

bool withinWindow(const DateTime &at, const DateTime &last) {
    const async::Duration apart = at.difference(last);
    return apart >= -VexoNotificationCenter::aggregationWindow &&
           apart <= VexoNotificationCenter::aggregationWindow;
}

VexoNotificationSource sourceOfFailure(const QString &source) {
    const QString lower = text::toLowerCase(source);
    if (lower.contains(u"media") || lower.contains(u"audio")) return VexoNotificationSource::media;
    if (lower.contains(u"sip") || lower.contains(u"calling")) return VexoNotificationSource::sip;
    return VexoNotificationSource::grpc;
}

QString detailText(const value::Value &value) {
    if (value.isString()) return value.asString();
    if (value.isNull()) return QStringLiteral("null");
    return value.debugText();
}

}  // namespace

VexoNotificationCenter::VexoNotificationCenter(async::Scheduler &scheduler)
    : scheduler_(scheduler),
      snapshots_(synchronousOn<VexoNotificationSnapshot>(scheduler)),
      events_(synchronousOn<VexoNotificationEvent>(scheduler)) {}

void VexoNotificationCenter::checkNotDisposed() const {
    if (disposed_) throw StateError(QStringLiteral("VexoNotificationCenter has been disposed."));
}

void VexoNotificationCenter::publish(std::vector<VexoNotification> notifications) {
    snapshot_ = VexoNotificationSnapshot(std::move(notifications));
    snapshots_.add(snapshot_);
}

VexoNotification VexoNotificationCenter::add(const VexoNotificationDraft &given) {
    checkNotDisposed();
    const VexoNotificationDraft draft = VexoNotificationRedactor::redactDraft(given);
    const VexoNotificationPresentation presentation = VexoNotificationCatalog::resolvePresentation(draft);
    VexoNotificationDetails details = draft.details();
    if (presentation.message != draft.message() && !draft.message().isEmpty() &&
        !details.contains(technicalMessageKey)) {
        details.set(technicalMessageKey, draft.message());
    }
    const DateTime at = draft.occurredAt().value_or(scheduler_.now());

    const std::vector<VexoNotification> &current = snapshot_.notifications();
    if (!current.empty() && withinWindow(at, current.front().lastOccurredAt()) &&
        aggregationKeyOf(current.front()) == aggregationKeyOf(draft)) {
        const VexoNotification &newest = current.front();
        VexoNotification merged = newest.copyWith(false, {.lastOccurredAt = at,
                                                          .occurrenceCount = newest.occurrenceCount() + 1,
                                                          .correlationId = draft.correlationId()});
        std::vector<VexoNotification> next = current;
        next.front() = merged;
        publish(std::move(next));
        events_.add({VexoNotificationEventType::aggregated, merged});
        return merged;
    }

    ++runningNumber_;
    VexoNotification created({
        .id = QString::number(at.microsecondsSinceEpoch()) + u'-' + QString::number(runningNumber_),
        .code = draft.code(),
        .title = presentation.title,
        .severity = draft.severity(),
        .source = draft.source(),
        .message = presentation.message,
        .operation = draft.operation(),
        .correlationId = draft.correlationId(),
        .aggregationKey = draft.aggregationKey(),
        .stackTrace = draft.stackTrace(),
        .occurredAt = at,
        .lastOccurredAt = at,
        .occurrenceCount = 1,
        .isRead = false,
        .messageAccent = draft.messageAccent(),
        .messageMarkerColor = std::nullopt,
        .details = std::move(details),
    });
    std::vector<VexoNotification> next;
    next.reserve(current.size() + 1);
    next.push_back(created);
    next.insert(next.end(), current.begin(), current.end());
    publish(std::move(next));
    events_.add({VexoNotificationEventType::added, created});
    return created;
}

void VexoNotificationCenter::markRead(const QString &id) {
    checkNotDisposed();
    const std::vector<VexoNotification> &current = snapshot_.notifications();
    const auto found =
        std::find_if(current.begin(), current.end(), [&](const VexoNotification &notification) {
            return notification.id() == id && !notification.isRead();
        });
    if (found == current.end()) return;
    const VexoNotification read = found->copyWith(true);
    std::vector<VexoNotification> next = current;
    next[static_cast<std::size_t>(found - current.begin())] = read;
    publish(std::move(next));
    events_.add({VexoNotificationEventType::read, read});
}

void VexoNotificationCenter::markAllRead() {
    checkNotDisposed();
    if (snapshot_.unreadCount() == 0) return;
    std::vector<VexoNotification> next;
    next.reserve(snapshot_.notifications().size());
    for (const VexoNotification &notification : snapshot_.notifications())
        next.push_back(notification.isRead() ? notification : notification.copyWith(true));
    publish(std::move(next));
    events_.add({VexoNotificationEventType::read});
}

void VexoNotificationCenter::clear() {
    checkNotDisposed();
    if (snapshot_.notifications().empty()) return;
    publish({});
    events_.add({VexoNotificationEventType::cleared});
}

void VexoNotificationCenter::replaceAll(const std::vector<VexoNotification> &notifications) {
    checkNotDisposed();
    std::vector<VexoNotification> next;
    next.reserve(notifications.size());
    QHash<QString, std::size_t> positions;
    for (const VexoNotification &notification : notifications) {
        const auto seen = positions.constFind(notification.id());
        if (seen == positions.constEnd()) {
            positions.insert(notification.id(), next.size());
            next.push_back(notification);
        } else {
            next[*seen] = notification;
        }
    }
    // Stable, so entries equal in both times keep the order they were given in.
    std::stable_sort(next.begin(), next.end(), [](const VexoNotification &a, const VexoNotification &b) {
        if (a.lastOccurredAt() != b.lastOccurredAt()) return a.lastOccurredAt() > b.lastOccurredAt();
        return a.occurredAt() > b.occurredAt();
    });
    publish(std::move(next));
}

void VexoNotificationCenter::dispose() {
    if (disposed_) return;
    disposed_ = true;
    (void)events_.close();
    (void)snapshots_.close();
}

VexoNotification VexoNotificationCenter::publishVexoClientFailure(const VexoClientFailure &failure) {
    static const QString sessionNotReady = QStringLiteral("operator.session_not_ready");
    const bool replaced = failure.code() == sessionNotReady;
    const QString code = replaced ? QStringLiteral("operator.status_sync_failed") : failure.code();

    VexoNotificationDetails details;
    details.set(QStringLiteral("source"), failure.source());
    if (replaced) details.set(QStringLiteral("original_code"), failure.code());
    details.set(QStringLiteral("retryability"), clientEnumName(failure.retryability()));
    for (const auto &[key, value] : failure.details()) details.set(key, detailText(value));
    if (const std::optional<QString> cause = failure.causeText())
        details.set(QStringLiteral("cause"), *cause);

    return add(VexoNotificationDraft(code, failure.message(), failure.operation(),
                                     VexoNotificationSeverity::error, sourceOfFailure(failure.source()),
                                     {.correlationId = failure.correlationId(),
                                      .stackTrace = failure.stackTrace(),
                                      .details = std::move(details)}));
}

}  // namespace vexo
