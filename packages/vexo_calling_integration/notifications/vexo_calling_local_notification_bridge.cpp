#include "vexo_calling_integration/notifications/vexo_calling_local_notification_bridge.h"

#include <vector>

#include "platform/text/text.h"
#include "vexo_calling_integration/presentation/vexo_call_business_context_presentation.h"

namespace vexo {

namespace {

QString bodyOf(const VexoCallCardSnapshot &card) {
    const QString numberFallback = card.direction == CallDirection::incoming ? card.subtitle : card.address;
    return buildCallBusinessContextPresentation(card.direction, card.displayInfo, numberFallback, card.title)
        .labels()
        .join(u'\n');
}

QString tagOf(const CallId &callId) {
    return QStringLiteral("calling.call.") + callId.value();
}

VexoLocalNotificationRequest incomingRequest(const CallId &callId, const QString &requestId,
                                             const QString &body, bool playSound) {
    return VexoLocalNotificationRequest(requestId, VexoCallingLocalNotificationBridge::incomingTitle, body,
                                        VexoLocalNotificationCategory::incomingCall, tagOf(callId),
                                        {.showWhenForeground = false,
                                         .requireInteraction = true,
                                         .playSound = playSound,
                                         .payload = {{QStringLiteral("callId"), callId.value()},
                                                     {QStringLiteral("kind"), QStringLiteral("incoming")}}});
}

VexoLocalNotificationRequest missedRequest(const CallId &callId, const QString &body) {
    return VexoLocalNotificationRequest(QStringLiteral("calling.missed.") + callId.value(),
                                        VexoCallingLocalNotificationBridge::missedTitle, body,
                                        VexoLocalNotificationCategory::missedCall, tagOf(callId),
                                        {.showWhenForeground = false,
                                         .requireInteraction = false,
                                         .playSound = true,
                                         .payload = {{QStringLiteral("callId"), callId.value()},
                                                     {QStringLiteral("kind"), QStringLiteral("missed")}}});
}

// The history's entry of a missed call.
VexoNotificationDraft missedArchive(const VexoCallCardSnapshot &card, const QString &body) {
    const VexoCallDisplayInfo &info = card.displayInfo;
    VexoNotificationDetails details{{QStringLiteral("caller"), card.title}};
    const auto add = [&](const QString &key,
                         std::initializer_list<const std::optional<QString> *> candidates) {
        for (const auto *candidate : candidates) {
            if (*candidate && !candidate->value().isEmpty()) {
                details.set(key, candidate->value());
                return;
            }
        }
    };
    add(QStringLiteral("phone"), {&info.phone});
    add(QStringLiteral("queue"), {&info.queueName, &info.queueId});
    add(QStringLiteral("campaign"), {&info.campaignName, &info.campaignId});
    details.set(QStringLiteral("direction"), wireName(card.direction));
    return VexoNotificationDraft(QStringLiteral("calling.missed_call"), body,
                                 QStringLiteral("calling.missed"), VexoNotificationSeverity::information,
                                 VexoNotificationSource::sip,
                                 {.fallbackTitle = VexoCallingLocalNotificationBridge::missedTitle,
                                  .correlationId = card.callId.value(),
                                  .occurredAt = card.endedAt.value_or(card.createdAt),
                                  .details = std::move(details)});
}

}  // namespace

VexoCallingLocalNotificationBridge::VexoCallingLocalNotificationBridge(
    VexoLocalNotificationCoordinator &coordinator, ErrorCallback onError,
    const VexoCallingControllerEvents &controller)
    : coordinator_(coordinator), onError_(std::move(onError)), controller_(controller) {
    controller_.viewStates().listen(lifetime_,
                                    [this](const VexoCallingViewState &state) { scheduleSync(state); });
    scheduleSync(controller_.viewState());
}

VexoCallingLocalNotificationBridge::~VexoCallingLocalNotificationBridge() = default;

void VexoCallingLocalNotificationBridge::scheduleSync(VexoCallingViewState state) {
    if (disposed_) return;
    queue_
        .run([this, alive = alive_.token(), state = std::move(state)]() -> async::Future<void> {
            if (!alive) return async::Future<void>::completed();
            return syncReporting(state);
        })
        .ignore();
}

async::Future<void> VexoCallingLocalNotificationBridge::syncReporting(VexoCallingViewState state) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        co_await sync(std::move(state));
    } catch (...) {
        failure = std::current_exception();
    }
    // The sets and maps are as far as the sync got; the next view state goes on from there.
    if (failure && alive && onError_) onError_(failure);
}

async::Future<void> VexoCallingLocalNotificationBridge::sync(VexoCallingViewState state) {
    if (disposed_) co_return;
    const auto alive = alive_.token();
    // A call the CRM placed may show up as such in a later state than the one being synced.
    std::unordered_set<CallId> crmCalls;
    const VexoCallingViewState &current = controller_.viewState();
    for (const auto *cards : {&current.calls, &current.endedCalls}) {
        for (const auto &card : *cards) {
            if (card.purpose == VexoCallPurpose::crm) crmCalls.insert(card.callId);
        }
    }
    std::vector<const VexoCallCardSnapshot *> notifiable;
    std::unordered_set<CallId> notifiableIds;
    for (const auto &card : state.calls) {
        if (card.state == CallState::incoming && card.purpose != VexoCallPurpose::crm &&
            !crmCalls.contains(card.callId)) {
            notifiable.push_back(&card);
            notifiableIds.insert(card.callId);
        }
    }
    for (const auto *card : notifiable) {
        announcedIncoming_.insert(card->callId);
        const QString content = incomingTitle + QChar(u'\0') + bodyOf(*card);
        const auto stored = incomingContents_.find(card->callId);
        if (stored != incomingContents_.end() && stored->second == content) continue;
        const bool firstTime = stored == incomingContents_.end();
        const QString requestId = QStringLiteral("calling.incoming.") + card->callId.value();
        incomingRequestIds_.insert_or_assign(card->callId, requestId);
        const CallId callId = card->callId;
        co_await coordinator_.deliver(incomingRequest(callId, requestId, bodyOf(*card), firstTime));
        if (!alive) co_return;
        incomingContents_.insert_or_assign(callId, content);
    }
    std::vector<std::pair<CallId, QString>> withdrawn;
    for (const auto &[callId, requestId] : incomingRequestIds_) {
        if (!notifiableIds.contains(callId)) withdrawn.emplace_back(callId, requestId);
    }
    for (const auto &[callId, requestId] : withdrawn) {
        co_await coordinator_.cancel(requestId);
        if (!alive) co_return;
        incomingRequestIds_.erase(callId);
        incomingContents_.erase(callId);
    }
    for (const auto &card : state.endedCalls) {
        if (!announcedIncoming_.contains(card.callId) || crmCalls.contains(card.callId) ||
            !card.isMissedIncoming()) {
            continue;
        }
        if (!announcedMissed_.insert(card.callId).second) continue;
        const QString body = bodyOf(card);
        co_await coordinator_.deliver(missedRequest(card.callId, body), missedArchive(card, body));
        if (!alive) co_return;
    }
    std::unordered_set<CallId> seen;
    for (const auto *cards : {&state.calls, &state.endedCalls}) {
        for (const auto &card : *cards) seen.insert(card.callId);
    }
    std::erase_if(announcedIncoming_, [&](const CallId &callId) { return !seen.contains(callId); });
    std::erase_if(announcedMissed_, [&](const CallId &callId) { return !seen.contains(callId); });
}

async::Future<void> VexoCallingLocalNotificationBridge::dispose() {
    if (!disposal_) disposal_ = disposeOnce();
    return *disposal_;
}

async::Future<void> VexoCallingLocalNotificationBridge::disposeOnce() {
    disposed_ = true;
    lifetime_.end();
    const auto alive = alive_.token();
    co_await queue_.idle();
    if (!alive) co_return;
    const auto shown = incomingRequestIds_;
    for (const auto &[callId, requestId] : shown) {
        try {
            co_await coordinator_.cancel(requestId);
        } catch (...) {
            // Signing out goes on; a toast the desktop would not withdraw goes away with the session.
        }
        if (!alive) co_return;
    }
    incomingRequestIds_.clear();
    incomingContents_.clear();
    announcedIncoming_.clear();
    announcedMissed_.clear();
}

}  // namespace vexo
