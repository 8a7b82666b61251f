#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_bridge.h"

#include "vexo_calling_integration/notifications/vexo_calling_issue_notification_source.h"

namespace vexo {

namespace {

// The first card of the call, live cards first.
const VexoCallCardSnapshot *cardOf(const VexoCallingViewState &state, const CallId &callId) {
    for (const auto *cards : {&state.calls, &state.endedCalls}) {
        for (const auto &card : *cards) {
            if (card.callId == callId) return &card;
        }
    }
    return nullptr;
}

}  // namespace

VexoCallingIssueNotificationBridge::VexoCallingIssueNotificationBridge(
    VexoNotificationSink &sink, const VexoCallingControllerEvents &controller, async::Scheduler &scheduler)
    : sink_(sink), controller_(controller), scheduler_(scheduler) {
    controller_.issues().listen(lifetime_, [this](const VexoCallingIssue &issue) { report(issue); });
}

void VexoCallingIssueNotificationBridge::report(const VexoCallingIssue &issue) {
    if (disposed_ || isIgnored(issue)) return;
    const CallingFailure &failure = issue.failure;
    const QString key = failure.code() + u'|' + failure.message() + u'|' + wireName(failure.kind());
    const async::Duration now = scheduler_.elapsed();
    if (const auto last = publishedAt_.find(key);
        last != publishedAt_.end() && now - last->second <= duplicateWindow) {
        return;
    }
    publishedAt_.insert_or_assign(key, now);
    std::erase_if(publishedAt_, [&](const auto &entry) { return now - entry.second > duplicateWindow; });
    sink_.add(draftFor(issue));
}

bool VexoCallingIssueNotificationBridge::isIgnored(const VexoCallingIssue &issue) const {
    const CallingFailure &failure = issue.failure;
    if (failure.kind() == CallingFailureKind::canceled && failure.code() == u"call.hold_canceled")
        return true;
    if (issue.source == VexoCallingIssueSource::calling && issue.callId) {
        // The card of a call that never got through already tells why.
        const auto *card = cardOf(controller_.viewState(), *issue.callId);
        if (card && card->direction == CallDirection::outgoing && !card->connectedAt &&
            (card->state == CallState::failed || card->state == CallState::terminated)) {
            return true;
        }
    }
    if (issue.source == VexoCallingIssueSource::integration &&
        failure.code() == u"integration.transfer_follow_up_failed") {
        return true;
    }
    return failure.recoverable() && (issue.source == VexoCallingIssueSource::registration ||
                                     issue.source == VexoCallingIssueSource::signaling);
}

async::Future<void> VexoCallingIssueNotificationBridge::dispose() {
    if (!disposed_) {
        disposed_ = true;
        lifetime_.end();
        publishedAt_.clear();
    }
    return async::Future<void>::completed();
}

VexoNotificationDraft VexoCallingIssueNotificationBridge::draftFor(const VexoCallingIssue &issue) {
    const CallingFailure &failure = issue.failure;
    VexoNotificationDetails details{
        {QStringLiteral("kind"), wireName(failure.kind())},
        {QStringLiteral("recoverable"),
         failure.recoverable() ? QStringLiteral("true") : QStringLiteral("false")}};
    for (const auto &[key, value] : failure.details()) details.set(key, value);
    const auto severity = failure.code() == u"call.remote_hold_controlled_by_remote"
                              ? VexoNotificationSeverity::information
                              : VexoNotificationSeverity::error;
    return VexoNotificationDraft(
        failure.code(), failure.message(), wireName(issue.source), severity, notificationSource(issue),
        {.correlationId = issue.callId ? std::optional(issue.callId->value()) : std::nullopt,
         .occurredAt = issue.occurredAt,
         .details = std::move(details)});
}

}  // namespace vexo
