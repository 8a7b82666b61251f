#include "vexo_calling_integration/testing/calling_controller_harness.h"

#include <gtest/gtest.h>

#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo::testing {
namespace {

SessionDescription offerWith(const QString &direction) {
    return {SessionDescriptionType::offer, FakeRtcMediaEngine::sdpWithDirection(direction)};
}

SessionDescription answerWith(const QString &direction) {
    return {SessionDescriptionType::answer, FakeRtcMediaEngine::sdpWithDirection(direction)};
}

}  // namespace

SignalingHeaders CallHeaders::toSignalingHeaders() const {
    std::vector<SignalingHeaders::Entry> entries;
    const auto add = [&entries](const char *name, const std::optional<QString> &value) {
        if (value) entries.emplace_back(QString::fromLatin1(name), QStringList{*value});
    };
    add("x-queue", queueId);
    add("x-campaign-id", campaignId);
    add("x-campaign-lid", campaignLid);
    add("x-vexo-interaction-id", interactionId);
    add("x-outbound-id", outboundId);
    add("x-inbound-id", inboundId);
    add("x-customer-id", customerId);
    add("x-parent-uuid-channel", parentUuidChannel);
    add("remote-party-id", remotePartyId);
    if (answerAfter)
        entries.emplace_back(
            QStringLiteral("call-info"),
            QStringList{QStringLiteral("<sip:x>;answer-after=") + QString::number(*answerAfter)});
    if (outboundCrm)
        entries.emplace_back(QStringLiteral("x-direction-outboundcrm"), QStringList{QStringLiteral("1")});
    return SignalingHeaders(entries);
}

CallingControllerHarness::CallingControllerHarness() {
    auto ownedRinger = std::make_unique<FakeIncomingCallRinger>();
    ringer = ownedRinger.get();
    client = RuntimeCallingClient::create(
        [this](const RtcMediaEngineConfiguration &) {
            auto engine = std::make_unique<FakeRtcMediaEngine>();
            media = engine.get();
            return engine;
        },
        {}, std::move(ownedRinger), runtime);
}

CallingControllerHarness::~CallingControllerHarness() {
    listening_.end();
    if (controller_) disposeController();
    controller_.reset();
    auto disposing = client->dispose();
    scheduler.runUntilIdle();
    // What the controller or the client let go unobserved is a fault of theirs.
    for (const async::AsyncError &error : scheduler.uncaughtErrors())
        ADD_FAILURE() << "uncaught: " << async::errorText(error.exception).toStdString();
}

void CallingControllerHarness::flush() {
    scheduler.advance(std::chrono::microseconds(0));
}

void CallingControllerHarness::startRegistered() {
    auto started = client->start(sampleCallingConfiguration());
    flush();
    EXPECT_TRUE(started.hasValue()) << outcome(started);
}

VexoCallingController &CallingControllerHarness::makeController() {
    controller_ = std::make_unique<VexoCallingController>(*client, directory);
    controller_->viewStates().listen(listening_,
                                     [this](const VexoCallingViewState &state) { states.push_back(state); });
    controller_->issues().listen(listening_,
                                 [this](const VexoCallingIssue &issue) { issues.push_back(issue); });
    controller_->integrationEvents().listen(
        listening_, [this](const VexoCallingIntegrationEvent &event) { events.push_back(event); });
    return *controller_;
}

void CallingControllerHarness::disposeController() {
    auto disposing = controller_->dispose();
    scheduler.runUntilIdle();
    EXPECT_TRUE(disposing.hasValue()) << outcome(disposing);
}

void CallingControllerHarness::receiveMessage(const QString &body, const ReceivedMessage &options) {
    ++receivedCount_;
    runtime.pushIncomingMessage(
        IncomingCallingMessage({.id = options.id.value_or(QStringLiteral("received-%1").arg(receivedCount_)),
                                .sender = CallingMessageAddress(options.from),
                                .body = body,
                                .contentType = QStringLiteral("application/json"),
                                .receivedAt = scheduler.now(),
                                .headers = options.headers,
                                .relatedDialog = options.dialog}));
    flush();
}

void CallingControllerHarness::failMessageStream(const QString &message) {
    runtime.pushIncomingMessageError(CallingFailure(QStringLiteral("runtime.message_stream_failed"),
                                                    CallingFailureKind::internal, message));
    flush();
}

std::vector<SentMessage> CallingControllerHarness::sentMessages() const {
    std::vector<SentMessage> sent;
    for (const auto &command : runtime.commands()) {
        if (command.type != QStringLiteral("sendMessage")) continue;
        sent.push_back({.target = command.values.find(QStringLiteral("recipient"))->asString(),
                        .contentType = command.values.find(QStringLiteral("contentType"))->asString(),
                        .body = command.values.find(QStringLiteral("body"))->asString()});
    }
    return sent;
}

void CallingControllerHarness::answerHeldMessage() {
    runtime.release(QStringLiteral("sendMessage"));
    flush();
}

void CallingControllerHarness::failHeldMessage(CallingFailure failure) {
    runtime.releaseWithFailure(QStringLiteral("sendMessage"), std::move(failure));
    flush();
}

CallSignalingEvent CallingControllerHarness::next(const CallId &callId, CallSignalingState state) {
    return CallSignalingEvent{
        .sequence = ++sequence_, .occurredAt = scheduler.now(), .callId = callId, .state = state};
}

void CallingControllerHarness::push(CallSignalingEvent event) {
    runtime.pushCallEvent(std::move(event));
    flush();
}

CallId CallingControllerHarness::incomingCall(const QString &id, const CallHeaders &headers,
                                              const QString &caller) {
    const CallId callId(id);
    auto event = next(callId, CallSignalingState::incoming);
    event.remoteDescription = offerWith(QStringLiteral("sendrecv"));
    event.remoteTarget = CallTarget(caller);
    event.signalingMetadata = CallSignalingMetadata(SignalingDialogId(QStringLiteral("dialog-") + id),
                                                    headers.toSignalingHeaders());
    push(std::move(event));
    return callId;
}

void CallingControllerHarness::changeHeaders(const CallId &callId, const CallHeaders &headers) {
    auto event = next(callId, CallSignalingState::incoming);
    event.signalingMetadata = CallSignalingMetadata(
        SignalingDialogId(QStringLiteral("dialog-") + callId.value()), headers.toSignalingHeaders());
    push(std::move(event));
}

void CallingControllerHarness::callerCancels(const CallId &callId) {
    auto event = next(callId, CallSignalingState::terminated);
    event.statusCode = 487;
    event.endReason = CallEndReason::canceled;
    push(std::move(event));
}

void CallingControllerHarness::farEndAnswers(const CallId &callId) {
    auto event = next(callId, CallSignalingState::confirmed);
    event.remoteDescription = answerWith(QStringLiteral("sendrecv"));
    event.statusCode = 200;
    push(std::move(event));
    media->emitState(callId, RtcMediaState::active);
    flush();
}

void CallingControllerHarness::farEndHolds(const CallId &callId, bool held) {
    auto offer = next(callId, CallSignalingState::remoteOffer);
    offer.remoteDescription = offerWith(held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv"));
    offer.remoteOfferCSeq = sequence_ + 100;
    offer.remotelyHeld = held;
    push(std::move(offer));
    auto settled = next(callId, held ? CallSignalingState::remoteHeld : CallSignalingState::remoteResumed);
    settled.statusCode = 200;
    settled.reason = QStringLiteral("OK");
    push(std::move(settled));
}

void CallingControllerHarness::confirmHold(const CallId &callId, bool held) {
    auto event = next(callId, held ? CallSignalingState::held : CallSignalingState::resumed);
    event.remoteDescription = answerWith(held ? QStringLiteral("recvonly") : QStringLiteral("sendrecv"));
    event.statusCode = 200;
    event.reason = QStringLiteral("OK");
    event.remotelyHeld = false;
    push(std::move(event));
}

void CallingControllerHarness::farEndHangsUp(const CallId &callId) {
    auto event = next(callId, CallSignalingState::terminated);
    event.endReason = CallEndReason::remoteHangup;
    push(std::move(event));
}

void CallingControllerHarness::confirmPendingHolds() {
    for (const CallSnapshot &call : client->snapshot().liveCalls()) {
        if (call.state() == CallState::holding) confirmHold(call.callId(), true);
        if (call.state() == CallState::resuming) confirmHold(call.callId(), false);
    }
}

CallId CallingControllerHarness::activeIncomingCall(const QString &id, const CallHeaders &headers) {
    const CallId callId = incomingCall(id, headers);
    auto answering = controller_->answerIncomingCall(callId);
    flush();
    confirmPendingHolds();
    auto confirmed = next(callId, CallSignalingState::confirmed);
    confirmed.statusCode = 200;
    push(std::move(confirmed));
    media->emitState(callId, RtcMediaState::active);
    flush();
    EXPECT_TRUE(answering.hasValue()) << outcome(answering);
    EXPECT_EQ(state(callId), CallState::active);
    return callId;
}

CallId CallingControllerHarness::activeOutgoingCall(const QString &destination) {
    auto starting = controller_->startOutgoingCall(VexoOutgoingCallIntent::manual(destination));
    flush();
    confirmPendingHolds();
    if (!starting.hasValue()) {
        ADD_FAILURE() << "startOutgoingCall: " << outcome(starting);
        return CallId(QStringLiteral("none"));
    }
    const CallId callId = starting.value();
    farEndAnswers(callId);
    EXPECT_EQ(state(callId), CallState::active);
    return callId;
}

CallId CallingControllerHarness::heldCall(const QString &destination) {
    const CallId callId = activeOutgoingCall(destination);
    auto holding = client->setCallHeld(callId, true);
    flush();
    confirmHold(callId, true);
    EXPECT_TRUE(holding.hasValue()) << outcome(holding);
    EXPECT_EQ(state(callId), CallState::held);
    return callId;
}

QStringList CallingControllerHarness::commandTypes() const {
    return runtime.commandTypes();
}

QStringList CallingControllerHarness::commands(const QString &type) const {
    QStringList found;
    for (const FakeCallingRuntime::Command &command : runtime.commands()) {
        if (command.type != type) continue;
        QStringList values;
        for (const auto &[key, value] : command.values)
            values.append(key + u'=' + (value.isString() ? value.asString() : value.debugText()));
        found.append(values.join(u' '));
    }
    return found;
}

std::optional<IncomingCallAdmissionPolicy> CallingControllerHarness::lastAdmissionPolicy() const {
    std::optional<IncomingCallAdmissionPolicy> policy;
    for (const FakeCallingRuntime::Command &command : runtime.commands()) {
        if (command.type != QStringLiteral("setIncomingCallAdmissionPolicy")) continue;
        for (const auto &[key, value] : command.values) {
            if (key == QStringLiteral("policy")) policy = decodeIncomingCallAdmissionPolicy(value);
        }
    }
    return policy;
}

std::optional<CallSnapshot> CallingControllerHarness::call(const CallId &callId) const {
    return client->snapshot().callById(callId);
}

std::optional<CallState> CallingControllerHarness::state(const CallId &callId) const {
    const auto found = call(callId);
    if (!found) return std::nullopt;
    return found->state();
}

const VexoCallCardSnapshot *CallingControllerHarness::card(const CallId &callId) const {
    const VexoCallingViewState &state = controller_->viewState();
    for (const auto *cards : {&state.calls, &state.endedCalls}) {
        for (const VexoCallCardSnapshot &card : *cards) {
            if (card.callId == callId) return &card;
        }
    }
    return nullptr;
}

}  // namespace vexo::testing
