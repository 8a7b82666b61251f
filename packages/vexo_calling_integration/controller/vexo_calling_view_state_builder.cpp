#include "vexo_calling_integration/controller/vexo_calling_view_state_builder.h"

#include <algorithm>
#include <utility>

namespace vexo {
namespace {

const QString awaitingRemotePartyLabel = QStringLiteral("ожидание данных участника");

bool hasLiveMicrophone(CallState state) {
    switch (state) {
        case CallState::preparing:
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
        case CallState::connecting:
        case CallState::active:
        case CallState::holding:
        case CallState::held:
        case CallState::resuming:
            return true;
        case CallState::incoming:
        case CallState::transferring:
        case CallState::terminating:
        case CallState::terminated:
        case CallState::failed:
            return false;
    }
    return false;
}

// While one call is being set up or changes over, no other may start.
bool isInSetUpOrTransition(CallState state) {
    switch (state) {
        case CallState::preparing:
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
        case CallState::connecting:
        case CallState::holding:
        case CallState::resuming:
        case CallState::transferring:
        case CallState::terminating:
            return true;
        default:
            return false;
    }
}

bool feedsMicrophone(const CallSnapshot &call) {
    return call.state() == CallState::active && !call.remotelyHeld() && !call.muted();
}

QString firstNonEmpty(std::initializer_list<std::optional<QString>> texts) {
    for (const auto &text : texts) {
        if (!text) continue;
        auto trimmed = text->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return {};
}

// "486 Busy Here", or the code alone when the phrase is blank; none without a code.
std::optional<QString> responseText(const CallSnapshot &call) {
    if (!call.responseCode()) return std::nullopt;
    const auto code = QString::number(*call.responseCode());
    const auto phrase = call.responseReason().value_or(QString()).trimmed();
    return phrase.isEmpty() ? code : code + u' ' + phrase;
}

QString endedText(const CallSnapshot &call) {
    return responseText(call).value_or(QStringLiteral("завершен"));
}

QString failureText(const CallSnapshot &call) {
    if (auto response = responseText(call)) return *response;
    const auto phrase = call.responseReason().value_or(QString()).trimmed();
    if (!phrase.isEmpty()) return phrase;
    if (call.failure()) return call.failure()->code() + QStringLiteral(": ") + call.failure()->message();
    return QStringLiteral("ошибка");
}

VexoCallingStatusKind signalingKind(SignalingConnectionState state) {
    switch (state) {
        case SignalingConnectionState::connected:
            return VexoCallingStatusKind::ready;
        case SignalingConnectionState::connecting:
            return VexoCallingStatusKind::connecting;
        case SignalingConnectionState::disconnected:
        case SignalingConnectionState::reconnecting:
            return VexoCallingStatusKind::recovering;
        case SignalingConnectionState::failed:
            return VexoCallingStatusKind::failed;
        case SignalingConnectionState::stopped:
            return VexoCallingStatusKind::stopped;
    }
    return VexoCallingStatusKind::stopped;
}

VexoCallingStatusKind registrationKind(RegistrationState registration, SignalingConnectionState connection) {
    const bool connected = connection == SignalingConnectionState::connected;
    switch (registration) {
        case RegistrationState::registered:
            return connected ? VexoCallingStatusKind::ready : VexoCallingStatusKind::recovering;
        case RegistrationState::refreshing:
            return connected ? VexoCallingStatusKind::ready : VexoCallingStatusKind::connecting;
        case RegistrationState::connecting:
        case RegistrationState::registering:
            return VexoCallingStatusKind::connecting;
        case RegistrationState::recovering:
            return VexoCallingStatusKind::recovering;
        case RegistrationState::failed:
            return VexoCallingStatusKind::failed;
        case RegistrationState::unregistering:
        case RegistrationState::stopped:
            return VexoCallingStatusKind::stopped;
    }
    return VexoCallingStatusKind::stopped;
}

VexoCallingFooterSnapshot footerOf(const CallingSnapshot &snapshot) {
    const auto connection = snapshot.signalingConnection().state;
    const auto registration = snapshot.registration().state;
    const auto overall = registrationKind(registration, connection);
    return {.overall = overall,
            .signalingLine = {.label = QStringLiteral("WSS"),
                              .stateName = wireName(connection),
                              .kind = signalingKind(connection)},
            .registrationLine = {
                .label = QStringLiteral("SIP"), .stateName = wireName(registration), .kind = overall}};
}

VexoCallCardSnapshot cardOf(const CallSnapshot &call, const VexoCallingViewInputs &inputs, bool restricted) {
    const auto context = inputs.contexts.find(call.callId());
    const bool hasContext = context != inputs.contexts.end();
    const auto stored = inputs.displayInfo.find(call.callId());
    const VexoCallDisplayInfo info = stored != inputs.displayInfo.end() ? stored->second
                                     : hasContext                       ? context->second.displayInfo()
                                                                        : VexoCallDisplayInfo{};
    const bool live = call.isLive();
    const bool awaiting = hasContext && context->second.awaitingRemoteParty() && live;
    const auto state = call.state();
    const bool open = !restricted && state == CallState::incoming;
    auto title =
        firstNonEmpty({info.displayName, info.phone, call.target().displayName(), call.target().address()});
    if (title.isEmpty()) title = QStringLiteral("-");
    return {
        .callId = call.callId(),
        .direction = call.direction(),
        .state = state,
        .title = std::move(title),
        .subtitle = firstNonEmpty({info.queueName, info.campaignName, info.queueId}),
        .address = call.target().address(),
        .statusLabel = callStatusLabel(call, awaiting),
        .createdAt = call.createdAt(),
        .connectedAt = call.connectedAt(),
        .endedAt = call.endedAt(),
        .endReason = call.endReason(),
        .responseCode = call.responseCode(),
        .responseReason = call.responseReason(),
        .isSelected = live && inputs.selection == call.callId(),
        .remotelyHeld = call.remotelyHeld(),
        .canAnswer = open,
        .canReject = open,
        .canHangup = live,
        .canToggleHold =
            !restricted && !call.remotelyHeld() && (state == CallState::active || state == CallState::held),
        .canSendDtmf = !restricted && state == CallState::active && !call.remotelyHeld(),
        .displayInfo = info,
        .purpose = hasContext ? context->second.purpose() : VexoCallPurpose::standard,
        .awaitingRemoteParty = awaiting,
    };
}

}  // namespace

bool compareCalls(const CallSnapshot &left, const CallSnapshot &right) {
    if (left.createdAt() < right.createdAt()) return true;
    if (right.createdAt() < left.createdAt()) return false;
    return left.callId().value() < right.callId().value();
}

QString callStatusLabel(const CallSnapshot &call, bool awaitingRemoteParty) {
    if (awaitingRemoteParty && call.isLive()) return awaitingRemotePartyLabel;
    switch (call.state()) {
        case CallState::active:
            return call.remotelyHeld() ? QStringLiteral("удержание другой стороной")
                                       : QStringLiteral("активен");
        case CallState::incoming:
            return QStringLiteral("входящий");
        case CallState::preparing:
            return QStringLiteral("подготовка");
        case CallState::inviting:
            return QStringLiteral("вызов");
        case CallState::progressing:
        case CallState::ringing:
            return QStringLiteral("дозвон");
        case CallState::connecting:
            return QStringLiteral("соединение");
        case CallState::holding:
            return QStringLiteral("удержание");
        case CallState::held:
            return QStringLiteral("на удержании");
        case CallState::resuming:
            return QStringLiteral("возврат");
        case CallState::transferring:
            return QStringLiteral("перевод");
        case CallState::terminating:
            return QStringLiteral("завершение");
        case CallState::terminated:
            return endedText(call);
        case CallState::failed:
            return failureText(call);
    }
    return {};
}

std::optional<CallId> maintainSelection(const CallingSnapshot &snapshot,
                                        const std::optional<CallId> &selection) {
    if (selection) {
        const auto *selected = snapshot.calls().find(*selection);
        if (selected && selected->isLive()) return selection;
    }
    const CallSnapshot *oldest = nullptr;
    for (const auto &call : snapshot.calls()) {
        if (call.isLive() && (!oldest || compareCalls(call, *oldest))) oldest = &call;
    }
    if (!oldest) return std::nullopt;
    return oldest->callId();
}

bool mirrorMicrophoneMuted(const CallingSnapshot &snapshot, const std::optional<CallId> &selection,
                           bool muted) {
    if (selection) {
        const auto *selected = snapshot.calls().find(*selection);
        if (selected && hasLiveMicrophone(selected->state())) return selected->muted();
    }
    for (const auto &call : snapshot.calls()) {
        if (hasLiveMicrophone(call.state())) return call.muted();
    }
    return muted;
}

std::optional<CallId> microphoneCallId(const CallingSnapshot &snapshot,
                                       const std::optional<CallId> &selection) {
    if (selection) {
        const auto *selected = snapshot.calls().find(*selection);
        if (selected && feedsMicrophone(*selected)) return selection;
    }
    for (const auto &call : snapshot.calls()) {
        if (call.isLive() && feedsMicrophone(call)) return call.callId();
    }
    return std::nullopt;
}

VexoCallingViewState buildCallingViewState(const VexoCallingViewInputs &inputs) {
    const auto &snapshot = inputs.snapshot;
    std::vector<const CallSnapshot *> sorted;
    sorted.reserve(snapshot.calls().size());
    for (const auto &call : snapshot.calls()) sorted.push_back(&call);
    std::sort(sorted.begin(), sorted.end(), [](const CallSnapshot *left, const CallSnapshot *right) {
        return compareCalls(*left, *right);
    });

    const bool restricted = snapshot.controlRestriction().has_value();
    VexoCallingViewState state{.revision = snapshot.revision(),
                               .footer = footerOf(snapshot),
                               .timing = inputs.timing,
                               .selectedCallId = inputs.selection};
    for (const auto *call : sorted) {
        if (call->isLive()) state.calls.push_back(cardOf(*call, inputs, restricted));
    }
    for (auto call = sorted.rbegin(); call != sorted.rend(); ++call) {
        if (!(*call)->isLive()) state.endedCalls.push_back(cardOf(**call, inputs, restricted));
    }

    const auto *selected = state.selectedCall();
    const auto registration = snapshot.registration().state;
    const bool registered =
        registration == RegistrationState::registered || registration == RegistrationState::refreshing;
    const auto maximum = inputs.limits.maxSimultaneousCalls;
    const bool roomForACall = !maximum || std::cmp_less(state.calls.size(), *maximum);
    const bool setUpFree =
        !inputs.limits.singleCallSetupAtATime ||
        std::none_of(snapshot.calls().begin(), snapshot.calls().end(),
                     [](const CallSnapshot &call) { return isInSetUpOrTransition(call.state()); });
    const auto activeCalls =
        std::count_if(state.calls.begin(), state.calls.end(), [](const VexoCallCardSnapshot &card) {
            return card.state == CallState::active && !card.remotelyHeld;
        });
    state.actions = {
        .canStartCall = registered && !restricted && roomForACall && setUpFree,
        .canHangupActiveCall = activeCalls == 1,
        .canTransfer =
            !restricted && inputs.limits.supportsAttendedTransfer && snapshot.hasOneHeldAndOneActiveCall(),
        .canToggleMicrophone =
            !restricted && !(selected && selected->purpose == VexoCallPurpose::supervisorSpy),
        .controlsRestricted = restricted,
        .microphoneMuted = inputs.microphoneMuted,
    };
    return state;
}

}  // namespace vexo
