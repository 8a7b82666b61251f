#include "vexo_calling_integration/controller/vexo_calling_controller.h"

#include <QStringList>
#include <array>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_calling_integration/context/vexo_call_header_data.h"

namespace vexo {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A failure is worth an issue when it is new: none before, another code, or another message.
bool isNewFailure(const std::optional<CallingFailure> &previous,
                  const std::optional<CallingFailure> &current) {
    if (!current) return false;
    if (!previous) return true;
    if (previous->code() != current->code()) return true;
    return previous->message() != current->message();
}

QString normalized(const std::optional<QString> &text) {
    return text ? text::toLowerCase(text::trim(*text)) : QString();
}

std::optional<QString> presentText(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = text::trim(*text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The answer's value when it has one, else the party's own.
std::optional<QString> answerOr(const std::optional<QString> &answer, const std::optional<QString> &own) {
    if (auto present = presentText(answer)) return present;
    return own;
}

bool sameText(const std::optional<QString> &left, const std::optional<QString> &right) {
    return normalized(left) == normalized(right);
}

QString kindName(VexoPartyKind kind) {
    switch (kind) {
        case VexoPartyKind::user:
            return QStringLiteral("user");
        case VexoPartyKind::queue:
            return QStringLiteral("queue");
        case VexoPartyKind::external:
            return QStringLiteral("external");
        case VexoPartyKind::unknown:
            return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// The party a call is enriched for: the one it is connected to, else the one it started with.
VexoPartyReference partyOf(const VexoCallContext &context) {
    if (context.connectedParty()) return *context.connectedParty();
    if (context.initialParty()) return *context.initialParty();
    return {};
}

bool sameParty(const VexoPartyReference &left, const VexoPartyReference &right) {
    return left.kind == right.kind && sameText(left.id, right.id) && sameText(left.phone, right.phone) &&
           sameText(left.sipId, right.sipId) && sameText(left.customerId, right.customerId);
}

}  // namespace

std::optional<QString> vexoCallEnrichmentKey(const VexoCallContext &context) {
    const VexoPartyReference party = partyOf(context);
    QStringList entries{normalized(kindName(party.kind)), normalized(party.id)};
    if (entries.back().isEmpty()) {
        entries.append(normalized(party.phone));
        entries.append(normalized(party.sipId));
    }
    entries.append(normalized(party.customerId));
    entries.append(normalized(context.queueId()));
    entries.append(normalized(context.campaignId()));
    entries.append(normalized(context.campaignLid()));
    entries.append(normalized(context.outboundId()));
    entries.append(normalized(context.inboundId()));
    bool anyKnown = false;
    for (qsizetype i = 1; i < entries.size(); ++i) anyKnown = anyKnown || !entries.at(i).isEmpty();
    if (!anyKnown) return std::nullopt;
    return entries.join(u'|');
}

namespace {

std::optional<QString> enrichmentKey(const VexoCallContext &context) {
    return vexoCallEnrichmentKey(context);
}

// The context with what the call's current headers say; a header that is absent keeps its value.
VexoCallContext withHeadersOf(const VexoCallContext &context, const CallSnapshot &call) {
    if (!call.signalingMetadata()) return context;
    const CallSignalingMetadata &metadata = *call.signalingMetadata();
    const auto data = VexoCallHeaderData::fromHeaders(metadata.headers());
    return context.copyWith({
        .purpose = data.outboundCrm ? std::optional(VexoCallPurpose::crm) : std::nullopt,
        .signalingDialog = metadata.dialog(),
        .headers = metadata.headers(),
        .interactionId = data.interactionId,
        .queueId = data.queueId,
        .campaignId = data.campaignId,
        .campaignLid = data.campaignLid,
        .customerId = data.customerId,
        .outboundId = data.outboundId,
        .inboundId = data.inboundId,
        .parentUuidChannel = data.parentUuidChannel,
        .answerAfter = data.answerAfter,
    });
}

bool isEffectivelyActive(const CallSnapshot &call) {
    return call.state() == CallState::active && !call.remotelyHeld();
}

bool changesHold(const CallSnapshot &call) {
    return call.state() == CallState::holding || call.state() == CallState::resuming;
}

}  // namespace

VexoCallingController::VexoCallingController(CallingClient &client, const CallingSessionLimitsSource &limits,
                                             VexoCallingDirectory &directory)
    : client_(client), limits_(limits), directory_(directory), scheduler_(async::Scheduler::current()) {
    const CallingSnapshot snapshot = client_.snapshot();
    synchronizeContexts(snapshot);
    timing_.update(snapshot, scheduler_.now());
    state_ = model_.rebuild(snapshot, limits_.sessionLimits(), contexts_, displayInfo_, timing_.snapshot());
    eventsSubscription_ = client_.events().listen(
        alive_.guard([this](const CallingEvent &event) { handleCallingEvent(event); }));
    messagesSubscription_ = client_.messages().incomingMessages().listen(
        alive_.guard([this](const IncomingCallingMessage &received) { enqueueIncomingMessage(received); }),
        alive_.guard([this](const async::AsyncError &error) { handleMessageStreamError(error); }));
}

VexoCallingController::~VexoCallingController() = default;

void VexoCallingController::setAccountLabel(const QString &label) {
    QString next = text::trim(label);
    if (next.isEmpty()) next = QStringLiteral("-");
    if (next == accountLabel_) return;
    accountLabel_ = next;
    if (!disposed_) refresh();
}

// --- Events and refresh ---

void VexoCallingController::handleCallingEvent(const CallingEvent &event) {
    if (disposed_) return;
    if (const auto *level = std::get_if<CallMicrophoneLevelChangedEvent>(&event)) {
        model_.onMicrophoneLevel(level->callId, level->level);
        return;
    }
    std::visit(
        Overloaded{
            [this](const CallChangedEvent &changed) {
                timing_.update(client_.snapshot(), changed.occurredAt);
            },
            [](const CallOperationCompletedEvent &) {},
            [this](const CallingFailureEvent &failure) {
                emitIssue({.occurredAt = failure.occurredAt,
                           .source = VexoCallingIssueSource::calling,
                           .failure = failure.failure,
                           .callId = failure.callId});
            },
            [](const CallMicrophoneLevelChangedEvent &) {},
            [this](const RegistrationChangedEvent &changed) {
                if (!isNewFailure(changed.previous.failure, changed.current.failure)) return;
                emitIssue({.occurredAt = changed.occurredAt,
                           .source = VexoCallingIssueSource::registration,
                           .failure = *changed.current.failure});
            },
            [this](const SignalingConnectionChangedEvent &changed) {
                if (!isNewFailure(changed.previous.failure, changed.current.failure)) return;
                emitIssue({.occurredAt = changed.occurredAt,
                           .source = VexoCallingIssueSource::signaling,
                           .failure = *changed.current.failure});
            },
            [this](const CallingControlRestrictionChangedEvent &changed) {
                if (changed.previous || !changed.current) return;
                QStringList callIds;
                for (const CallId &callId : changed.current->affectedCallIds) callIds.append(callId.value());
                TextMap details{{QStringLiteral("reason"), QStringLiteral("signalingLostDuringCall")},
                                {QStringLiteral("affectedCallIds"), callIds.join(u',')}};
                if (changed.current->failure)
                    details.insert(QStringLiteral("signalingFailureCode"), changed.current->failure->code());
                emitIssue({.occurredAt = changed.occurredAt,
                           .source = VexoCallingIssueSource::integration,
                           .failure = CallingFailure(controlsRestrictedCode, CallingFailureKind::invalidState,
                                                     controlsRestrictedMessage, true, std::move(details))});
            },
        },
        event);
    if (disposed_) return;
    refresh();
    retryPendingMessages();
}

void VexoCallingController::refresh() {
    if (disposed_) return;
    const CallingSnapshot snapshot = client_.snapshot();
    synchronizeContexts(snapshot);
    state_ = model_.rebuild(snapshot, limits_.sessionLimits(), contexts_, displayInfo_, timing_.snapshot());
    if (!states_.isClosed()) states_.add(state_);
}

void VexoCallingController::emitIssue(VexoCallingIssue issue) {
    if (disposed_ || issues_.isClosed()) return;
    issues_.add(std::move(issue));
}

void VexoCallingController::emitIntegrationIssue(const QString &code, const QString &message,
                                                 const std::exception_ptr &error,
                                                 const std::optional<CallId> &callId) {
    emitIssue({.occurredAt = scheduler_.now(),
               .source = VexoCallingIssueSource::integration,
               .failure = CallingFailure(code, CallingFailureKind::internal, message, true,
                                         TextMap{{QStringLiteral("error"), async::errorText(error)}}),
               .callId = callId});
}

void VexoCallingController::emitIntegrationEvent(VexoCallingIntegrationEvent event) {
    if (disposed_ || integrationEvents_.isClosed()) return;
    integrationEvents_.add(std::move(event));
}

// --- Contexts ---

void VexoCallingController::synchronizeContexts(const CallingSnapshot &snapshot) {
    std::unordered_set<CallId> present;
    for (const CallSnapshot &call : snapshot.calls()) {
        const CallId &callId = call.callId();
        present.insert(callId);
        auto found = contexts_.find(callId);
        const auto applied = appliedMetadata_.find(callId);
        // Refreshing a context from the same headers again changes nothing, and most refreshes
        // come with the headers of every call unchanged.
        const bool headersChanged =
            applied == appliedMetadata_.end() || applied->second != call.signalingMetadata();
        if (found == contexts_.end()) {
            found = contexts_.emplace(callId, VexoCallContext::fromSnapshot(call)).first;
        } else if (headersChanged) {
            found->second = withHeadersOf(found->second, call);
        }
        if (headersChanged) appliedMetadata_.insert_or_assign(callId, call.signalingMetadata());
        const VexoCallContext &context = found->second;
        if (!context.displayInfo().isEmpty() && !displayInfo_.contains(callId))
            displayInfo_.emplace(callId, context.displayInfo());
        synchronizeAnswerAfter(call, context);
        // The context only changes here or where it is stored, which checks on its own.
        if (headersChanged) startEnrichmentIfDue(callId);
    }
    for (auto it = contexts_.begin(); it != contexts_.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        const CallId gone = it->first;
        it = contexts_.erase(it);
        appliedMetadata_.erase(gone);
        displayInfo_.erase(gone);
        answerAfterTimers_.erase(gone);
        answerAfterArmed_.erase(gone);
        enrichmentKeys_.erase(gone);
        enrichmentsInFlight_.erase(gone);
    }
}

// --- Automatic answer ---

void VexoCallingController::synchronizeAnswerAfter(const CallSnapshot &call, const VexoCallContext &context) {
    const CallId &callId = call.callId();
    if (call.state() != CallState::incoming) {
        answerAfterTimers_.erase(callId);
        return;
    }
    // Armed once per call: a call that comes back to ringing is not answered a second time.
    if (!context.answerAfter() || disposed_ || answerAfterArmed_.contains(callId)) return;
    answerAfterArmed_.insert(callId);
    answerAfterTimers_.insert_or_assign(
        callId, scheduler_.schedule(*context.answerAfter(),
                                    alive_.guard([this, callId] { answerAfterFired(callId); })));
}

void VexoCallingController::answerAfterFired(const CallId &callId) {
    answerAfterTimers_.erase(callId);
    if (disposed_) return;
    const auto call = client_.snapshot().callById(callId);
    if (!call || call->state() != CallState::incoming) return;
    (void)answerAutomatically(callId);
}

async::Future<void> VexoCallingController::answerAutomatically(CallId callId) {
    const auto alive = alive_.token();
    try {
        auto answering = answerIncomingCall(callId);
        co_await answering;
    } catch (const CallingException &exception) {
        if (alive)
            emitIssue({.occurredAt = scheduler_.now(),
                       .source = VexoCallingIssueSource::integration,
                       .failure = exception.failure(),
                       .callId = callId});
    } catch (...) {
        if (alive)
            emitIntegrationIssue(autoAnswerFailedCode, autoAnswerFailedMessage, std::current_exception(),
                                 callId);
    }
}

// --- Directory enrichment ---

void VexoCallingController::startEnrichmentIfDue(const CallId &callId) {
    if (disposed_) return;
    const auto context = contexts_.find(callId);
    if (context == contexts_.end()) return;
    const auto key = enrichmentKey(context->second);
    if (!key) return;
    const auto stored = enrichmentKeys_.find(callId);
    if (stored != enrichmentKeys_.end() && stored->second == *key) return;
    if (enrichmentsInFlight_.contains(callId)) return;
    enrichmentKeys_.insert_or_assign(callId, *key);
    enrichmentsInFlight_.insert(callId);
    (void)enrich(callId, *key);
}

bool VexoCallingController::stillEnriching(const CallId &callId) const {
    return !disposed_ && contexts_.contains(callId);
}

async::Future<void> VexoCallingController::enrich(CallId callId, QString key) {
    const auto alive = alive_.token();
    try {
        auto enriching = runEnrichment(callId);
        co_await enriching;
    } catch (...) {
        // Every failure of the directory became an issue where it happened; what is left is ours.
        if (alive)
            emitIntegrationIssue(directoryFailedCode, partyDirectoryFailedMessage, std::current_exception(),
                                 callId);
    }
    if (!alive) co_return;
    enrichmentsInFlight_.erase(callId);
    if (!stillEnriching(callId)) co_return;
    // The call changed while the directory was asked: what it says now may be due as well.
    if (enrichmentKey(contexts_.at(callId)) != key) startEnrichmentIfDue(callId);
}

async::Future<void> VexoCallingController::runEnrichment(CallId callId) {
    const auto alive = alive_.token();
    const VexoCallContext started = contexts_.at(callId);
    const VexoPartyReference startedParty = partyOf(started);

    auto resolvingParty = resolveParty(callId, startedParty);
    const auto [party, partyAnswered] = co_await resolvingParty;
    (void)partyAnswered;
    if (!alive || !stillEnriching(callId)) co_return;

    std::optional<VexoPartyReference> queue;
    if (const auto queueId = presentText(started.queueId())) {
        auto resolvingQueue = resolveParty(
            callId, VexoPartyReference{.kind = VexoPartyKind::queue, .id = queueId, .queueId = queueId});
        const auto [queueParty, queueAnswered] = co_await resolvingQueue;
        if (!alive || !stillEnriching(callId)) co_return;
        if (queueAnswered) queue = queueParty;
    }

    auto resolvingCampaign = resolveCampaign(started);
    const auto campaign = co_await resolvingCampaign;
    if (!alive || !stillEnriching(callId)) co_return;

    const VexoCallContext &current = contexts_.at(callId);
    const bool partyUnchanged = sameParty(startedParty, partyOf(current));
    const bool queueUnchanged = sameText(started.queueId(), current.queueId());
    const bool campaignUnchanged = sameText(started.outboundId(), current.outboundId()) &&
                                   sameText(started.inboundId(), current.inboundId()) &&
                                   sameText(started.campaignId(), current.campaignId());

    VexoCallDisplayInfo result = partyUnchanged
                                     ? VexoCallDisplayInfo::fromParty(party, VexoCallDisplaySource::directory)
                                     : VexoCallDisplayInfo{.source = VexoCallDisplaySource::manual};
    if (queueUnchanged && queue) {
        result = VexoCallDisplayInfo::merge(result, {.queueId = started.queueId(),
                                                     .queueName = queue->displayName,
                                                     .source = VexoCallDisplaySource::directory});
    }
    if (campaignUnchanged && campaign) {
        result = VexoCallDisplayInfo::merge(result, {.campaignId = campaign->campaignId,
                                                     .campaignName = campaign->name,
                                                     .campaignDirection = campaign->direction,
                                                     .source = VexoCallDisplaySource::directory});
    }
    if (result.isEmpty()) co_return;

    VexoCallContext::Changes changes{.displayInfo =
                                         VexoCallDisplayInfo::merge(current.displayInfo(), result)};
    if (partyUnchanged) {
        if (current.connectedParty()) {
            changes.connectedParty = party;
        } else {
            changes.initialParty = party;
        }
    }
    const VexoCallContext next = current.copyWith(changes);
    contexts_.insert_or_assign(callId, next);
    // The enriched context is what the directory was asked about only when nothing it was asked for
    // moved meanwhile; otherwise the key it started with stays, so that the new data is asked for too.
    if (partyUnchanged && queueUnchanged && campaignUnchanged) {
        if (const auto nextKey = enrichmentKey(next)) enrichmentKeys_.insert_or_assign(callId, *nextKey);
    }
    displayInfo_.insert_or_assign(callId, next.displayInfo());
    emitIntegrationEvent(VexoCallDirectoryEnrichedEvent{.occurredAt = scheduler_.now()});
    refresh();
}

async::Future<std::pair<VexoPartyReference, bool>> VexoCallingController::resolveParty(
    CallId callId, VexoPartyReference party) {
    const auto alive = alive_.token();
    try {
        switch (party.kind) {
            case VexoPartyKind::user: {
                auto resolving = directory_.resolveUser({.id = presentText(party.id),
                                                         .phone = presentText(party.phone),
                                                         .sipId = presentText(party.sipId)});
                const auto user = co_await resolving;
                if (!user) co_return std::pair(party, false);
                VexoPartyReference resolved = party;
                resolved.kind = VexoPartyKind::user;
                resolved.id = answerOr(user->userId, party.id);
                resolved.displayName = answerOr(user->displayName, party.displayName);
                resolved.phone = answerOr(user->phone, party.phone);
                resolved.sipId = answerOr(user->sipId, party.sipId);
                resolved.agentId = answerOr(user->agentId, party.agentId);
                co_return std::pair(resolved, true);
            }
            case VexoPartyKind::queue: {
                auto resolving =
                    directory_.resolveQueue({.id = presentText(party.id), .phone = presentText(party.phone)});
                const auto queue = co_await resolving;
                if (!queue) co_return std::pair(party, false);
                VexoPartyReference resolved = party;
                resolved.kind = VexoPartyKind::queue;
                resolved.id = answerOr(queue->queueId, party.id);
                resolved.displayName = answerOr(queue->name, party.displayName);
                resolved.phone = answerOr(queue->phone, party.phone);
                resolved.queueId = presentText(party.queueId) ? party.queueId : presentText(queue->queueId);
                co_return std::pair(resolved, true);
            }
            case VexoPartyKind::external: {
                const auto customerId = presentText(party.customerId);
                if (!customerId) co_return std::pair(party, false);
                // Asked all the same, so that a directory that learns customers is heard; nothing it
                // says changes the party yet.
                auto resolving =
                    directory_.resolveCustomer({.customerId = customerId, .phone = presentText(party.phone)});
                const auto customer = co_await resolving;
                co_return std::pair(party, customer.has_value());
            }
            case VexoPartyKind::unknown:
                break;
        }
    } catch (...) {
        if (alive)
            emitIntegrationIssue(directoryFailedCode, partyDirectoryFailedMessage, std::current_exception(),
                                 callId);
    }
    co_return std::pair(party, false);
}

async::Future<std::optional<VexoResolvedCampaign>> VexoCallingController::resolveCampaign(
    VexoCallContext context) {
    const auto alive = alive_.token();
    try {
        const std::array<std::optional<QString>, 3> ids{context.outboundId(), context.inboundId(),
                                                        context.campaignId()};
        for (const auto &id : ids) {
            const auto present = presentText(id);
            if (!present) continue;
            auto resolving = directory_.resolveCampaign({.campaignId = present});
            auto campaign = co_await resolving;
            if (!alive) co_return std::nullopt;
            if (campaign) co_return campaign;
        }
    } catch (...) {
        if (alive)
            emitIntegrationIssue(directoryFailedCode, campaignDirectoryFailedMessage,
                                 std::current_exception(), {});
    }
    co_return std::nullopt;
}

// --- Operations ---

async::Future<CallId> VexoCallingController::startOutgoingCall(VexoOutgoingCallIntent intent) {
    const auto alive = alive_.token();
    auto starting = client_.startOutgoingCall(intent.callTarget(), intent.callOptions());
    const CallId callId = co_await starting;
    if (!alive || disposed_) co_return callId;
    contexts_.insert_or_assign(callId, VexoCallContext::fromIntent(callId, intent));
    // The call's headers are applied to the new context at the next refresh.
    appliedMetadata_.erase(callId);
    if (!intent.displayInfo().isEmpty()) displayInfo_.insert_or_assign(callId, intent.displayInfo());
    selectCall(callId);
    // A message about this call may have come before the call was known.
    retryPendingMessages();
    co_return callId;
}

async::Future<CallId> VexoCallingController::startSupervisorSpy(VexoSupervisorSpyPlan plan) {
    return startOutgoingCall(std::move(plan.intent));
}

async::Future<void> VexoCallingController::answerIncomingCall(CallId callId) {
    const auto alive = alive_.token();
    auto answering = client_.answer(callId);
    co_await answering;
    if (!alive || disposed_) co_return;
    selectCall(callId);
}

async::Future<void> VexoCallingController::rejectIncomingCall(CallId callId) {
    return client_.reject(std::move(callId));
}

async::Future<void> VexoCallingController::hangupCall(CallId callId) {
    return client_.hangup(std::move(callId));
}

async::Future<void> VexoCallingController::hangupActiveCall() {
    std::optional<CallId> only;
    int count = 0;
    for (const CallSnapshot &call : client_.snapshot().calls()) {
        if (!call.isLive() || !isEffectivelyActive(call)) continue;
        ++count;
        only = call.callId();
    }
    if (count != 1) return async::Future<void>::completed();
    return hangupCall(*only);
}

async::Future<void> VexoCallingController::toggleHold(CallId callId) {
    if (disposed_ || holdToggleInProgress_) co_return;
    holdToggleInProgress_ = true;
    const auto alive = alive_.token();
    std::exception_ptr error;
    try {
        auto toggling = runHoldToggle(callId);
        co_await toggling;
    } catch (...) {
        error = std::current_exception();
    }
    if (alive) holdToggleInProgress_ = false;
    if (error) std::rethrow_exception(error);
}

async::Future<void> VexoCallingController::runHoldToggle(CallId callId) {
    const auto alive = alive_.token();
    const auto call = client_.snapshot().callById(callId);
    if (!call || !call->isLive()) co_return;
    selectCall(callId);
    if (call->remotelyHeld()) {
        const CallingFailure failure(remoteHoldCode, CallingFailureKind::invalidState, remoteHoldMessage,
                                     true);
        emitIssue({.occurredAt = scheduler_.now(),
                   .source = VexoCallingIssueSource::integration,
                   .failure = failure,
                   .callId = callId});
        throw CallingException(failure);
    }
    if (call->state() == CallState::active) {
        auto holding = client_.setCallHeld(callId, true);
        co_await holding;
        co_return;
    }
    if (call->state() != CallState::held) co_return;

    std::vector<CallId> activeOthers;
    for (const CallSnapshot &other : client_.snapshot().calls()) {
        if (other.callId() == callId || !other.isLive()) continue;
        // No resume while another call changes its hold state.
        if (changesHold(other)) co_return;
        if (isEffectivelyActive(other)) activeOthers.push_back(other.callId());
    }
    if (activeOthers.size() == 1) {
        auto swapping = client_.swapCalls(activeOthers.front(), callId);
        co_await swapping;
        co_return;
    }
    for (const CallId &other : activeOthers) {
        const auto now = client_.snapshot().callById(other);
        if (!now || !now->isLive() || !isEffectivelyActive(*now)) continue;
        auto holding = client_.setCallHeld(other, true);
        co_await holding;
        if (!alive || disposed_) co_return;
    }

    const auto again = client_.snapshot().callById(callId);
    if (!again) co_return;
    if (again->state() != CallState::held && again->state() != CallState::active) co_return;
    if (isEffectivelyActive(*again)) co_return;
    for (const CallSnapshot &other : client_.snapshot().calls()) {
        if (other.callId() == callId || !other.isLive()) continue;
        if (isEffectivelyActive(other) || changesHold(other)) co_return;
    }
    auto resuming = client_.setCallHeld(callId, false);
    co_await resuming;
}

async::Future<void> VexoCallingController::transferHeldAndActiveCalls() {
    std::vector<CallId> held;
    std::vector<CallId> active;
    for (const CallSnapshot &call : client_.snapshot().calls()) {
        if (!call.isLive()) continue;
        if (call.state() == CallState::held) held.push_back(call.callId());
        if (call.state() == CallState::active) active.push_back(call.callId());
    }
    if (held.size() != 1 || active.size() != 1) return async::Future<void>::completed();
    return transfer(held.front(), active.front());
}

async::Future<void> VexoCallingController::transfer(CallId primaryCallId, CallId consultationCallId) {
    const auto alive = alive_.token();
    if (primaryCallId == consultationCallId)
        throw StateError(QStringLiteral("TransferCall requires two different calls."));
    const auto requireLive = [this](const CallId &callId, const QString &label) {
        const auto call = client_.snapshot().callById(callId);
        if (!call || !call->isLive())
            throw StateError(label + QStringLiteral(" cannot use missing or ended call ") + callId.value() +
                             QStringLiteral("."));
        return *call;
    };
    const CallSnapshot primary = requireLive(primaryCallId, QStringLiteral("TransferCall primary call"));
    const CallSnapshot consultation =
        requireLive(consultationCallId, QStringLiteral("TransferCall consultation call"));
    if (primary.state() != CallState::held || consultation.state() != CallState::active)
        throw StateError(
            QStringLiteral("TransferCall requires one held primary call and one active consultation call."));

    const auto contextOf = [this](const CallId &callId) -> std::optional<VexoCallContext> {
        const auto found = contexts_.find(callId);
        if (found == contexts_.end()) return std::nullopt;
        return found->second;
    };
    const auto consultationContext = contextOf(consultationCallId);
    const auto primaryContext = contextOf(primaryCallId);
    auto transferring = client_.attendedTransfer(consultationCallId, primaryCallId);
    std::optional<CallingFailure> refused;
    try {
        co_await transferring;
    } catch (const CallingException &exception) {
        // The far end answered the REFER with a refusal, or told that the call it was to make to
        // the consultation's far end was refused: the far end's refusal, not the server's.
        if (exception.failure().kind() != CallingFailureKind::rejected) throw;
        const CallingFailure &failure = exception.failure();
        refused = CallingFailure(transferRejectedCode, failure.kind(), failure.message(),
                                 failure.recoverable(), failure.details());
    }
    if (refused) throw CallingException(*refused);
    if (!alive || disposed_) co_return;
    auto following = sendTransferFollowUp(consultationContext, primaryCallId, primaryContext);
    co_await following;
}

async::Future<void> VexoCallingController::toggleMicrophoneMuted() {
    const auto alive = alive_.token();
    const bool next = !model_.microphoneMuted();
    auto muting = client_.setMicrophoneMuted(next);
    co_await muting;
    if (!alive || disposed_) co_return;
    model_.setMicrophoneMuted(next);
    refresh();
}

async::Future<void> VexoCallingController::sendDtmf(CallId callId, QString tones) {
    return client_.sendDtmf(std::move(callId), std::move(tones));
}

async::Future<void> VexoCallingController::sendDtmfToSelectedCall(QString tones) {
    const auto selected = model_.selectedCallId();
    if (!selected) return async::Future<void>::completed();
    return sendDtmf(*selected, std::move(tones));
}

async::Future<void> VexoCallingController::setIncomingCallsBlocked(bool blocked) {
    // One incoming call at a time, and none beside a live call, either way; blocked turns every new
    // call away as busy.
    return client_.setIncomingCallAdmissionPolicy(
        blocked ? IncomingCallAdmissionPolicy(false, IncomingCallRejectionReason::busy, 1, true)
                : IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::temporarilyUnavailable, 1,
                                              true));
}

void VexoCallingController::selectCall(const CallId &callId) {
    if (disposed_) return;
    if (model_.selectCall(callId)) refresh();
}

// Application messages: vexo_calling_controller_messages.cpp.

// --- Disposal ---

async::Future<void> VexoCallingController::dispose() {
    if (!disposal_) disposal_ = runDispose();
    return *disposal_;
}

async::Future<void> VexoCallingController::runDispose() {
    const auto alive = alive_.token();
    disposed_ = true;
    answerAfterTimers_.clear();
    enrichmentKeys_.clear();
    enrichmentsInFlight_.clear();
    pendingMessages_.clear();
    auto unsubscribing = eventsSubscription_.cancel();
    co_await unsubscribing;
    if (!alive) co_return;
    auto unsubscribingMessages = messagesSubscription_.cancel();
    co_await unsubscribingMessages;
    if (!alive) co_return;
    auto closingStates = states_.close();
    co_await closingStates;
    if (!alive) co_return;
    auto closingIssues = issues_.close();
    co_await closingIssues;
    if (!alive) co_return;
    auto closingEvents = integrationEvents_.close();
    co_await closingEvents;
    if (!alive) co_return;
    auto closingLevels = model_.close();
    co_await closingLevels;
}

}  // namespace vexo
