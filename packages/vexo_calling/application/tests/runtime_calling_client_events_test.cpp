#include <gtest/gtest.h>

#include <initializer_list>

#include "call_client_fixture.h"
#include "platform/async/future_utils.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallClientFixture;
using testing::remoteAnswer;
using testing::remoteOffer;

CallTarget carol() {
    return CallTarget(QStringLiteral("sip:carol@pbx.example"), QStringLiteral("Carol"));
}

// A ringer whose commands take a while, as a real sound device does.
class SlowRinger : public FakeIncomingCallRinger {
public:
    async::Future<void> startIncomingCallRing(IncomingCallRingRequest request) override {
        co_await async::delay(async::Scheduler::current(), 7ms);
        co_await FakeIncomingCallRinger::startIncomingCallRing(request);
    }
    async::Future<void> stopIncomingCallRing(CallId callId) override {
        co_await async::delay(async::Scheduler::current(), 12ms);
        co_await FakeIncomingCallRinger::stopIncomingCallRing(callId);
    }
};

// --- Incoming calls ---

TEST(RuntimeCallingClientIncomingCall, CreatesTheCallWithCallerOfferMetadataAndMuteFlagAndRings) {
    CallClientFixture f;
    f.startRegistered();
    auto muted = f.client->setMicrophoneMuted(true);
    f.flush();
    ASSERT_TRUE(muted.hasValue());
    f.scheduler.advance(1500us);
    const CallSignalingMetadata metadata(
        std::nullopt, SignalingHeaders({{QStringLiteral("X-Queue"), {QStringLiteral("7")}}}));
    const CallId callId(QStringLiteral("incoming-abc"));
    f.push(callId, CallSignalingState::incoming,
           {.remoteDescription = remoteOffer(), .signalingMetadata = metadata, .remoteTarget = carol()});

    const CallSnapshot call = f.call(callId);
    EXPECT_EQ(call.direction(), CallDirection::incoming);
    EXPECT_EQ(call.state(), CallState::incoming);
    EXPECT_EQ(call.target(), carol());
    EXPECT_EQ(call.createdAt(), f.scheduler.now());
    EXPECT_TRUE(call.muted());
    EXPECT_FALSE(call.remotelyHeld());
    EXPECT_EQ(call.signalingMetadata(), metadata);
    ASSERT_TRUE(call.remoteOffer());
    EXPECT_EQ(call.remoteOffer()->sdp(), remoteOffer().sdp());
    EXPECT_TRUE(f.ringer->isRinging(callId));
    EXPECT_EQ(
        f.diagnosticMessages(CallingDiagnosticCategory::call),
        QStringList(
            {"incoming_ringtone.start.requested call_id=incoming-abc received_at=2024-01-01T00:00:00.001500Z",
             "incoming_ringtone.start.command_started call_id=incoming-abc",
             "incoming_ringtone.start.command_completed call_id=incoming-abc elapsed_ms=0"}));
}

TEST(RuntimeCallingClientIncomingCall, AnEventWithoutCallerOrOfferCreatesNoCall) {
    for (const bool withCaller : {true, false}) {
        SCOPED_TRACE(withCaller ? "no offer" : "no caller");
        CallClientFixture f;
        f.startRegistered();
        const CallId callId(QStringLiteral("incoming-1"));
        testing::EventFields fields;
        if (withCaller)
            fields.remoteTarget = carol();
        else
            fields.remoteDescription = remoteOffer();
        f.push(callId, CallSignalingState::incoming, fields);
        EXPECT_FALSE(f.exists(callId));
        ASSERT_EQ(f.failureEvents().size(), 1u);
        EXPECT_EQ(f.failureEvents()[0].failure.code(), "call.incoming_event_incomplete");
        EXPECT_EQ(f.failureEvents()[0].failure.message(), "Incoming call signaling data is incomplete.");
        EXPECT_EQ(f.failureEvents()[0].callId, callId);
        EXPECT_TRUE(f.ringer->commands().isEmpty());
    }
}

TEST(RuntimeCallingClientIncomingCall, ANinthLiveCallIsRejectedBusyAndNeverShown) {
    CallClientFixture f;
    f.startRegistered();
    for (int i = 0; i < 8; ++i) f.incomingCall(QStringLiteral("incoming-%1").arg(i));
    const auto revision = f.client->snapshot().revision();
    const CallId ninth(QStringLiteral("incoming-9"));
    f.push(ninth, CallSignalingState::incoming,
           {.remoteDescription = remoteOffer(), .remoteTarget = carol()});
    EXPECT_FALSE(f.exists(ninth));
    EXPECT_EQ(f.commands("rejectIncomingCall"), QStringList({"callId=incoming-9 rejectReason=busy"}));
    EXPECT_EQ(f.client->snapshot().revision(), revision);
    EXPECT_FALSE(f.ringer->isRinging(ninth));
}

TEST(RuntimeCallingClientIncomingCall, ARejectionBeforePresentationIsAddedOnceAsTerminated) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId(QStringLiteral("incoming-7"));
    f.push(callId, CallSignalingState::rejected,
           {.remoteDescription = remoteOffer(),
            .statusCode = 486,
            .reason = QStringLiteral("Busy Here"),
            .remoteTarget = carol()});
    const CallSnapshot call = f.call(callId);
    EXPECT_EQ(call.state(), CallState::terminated);
    EXPECT_EQ(call.direction(), CallDirection::incoming);
    EXPECT_EQ(call.endReason(), CallEndReason::rejected);
    EXPECT_EQ(call.createdAt(), call.endedAt());
    EXPECT_EQ(call.responseCode(), 486);
    EXPECT_EQ(call.responseReason(), "Busy Here");
    EXPECT_TRUE(call.remoteOffer());
    EXPECT_EQ(
        f.diagnosticMessages(CallingDiagnosticCategory::call),
        QStringList({"incoming_ringtone.not_started call_id=incoming-7 "
                     "reason=signaling_rejected_before_presentation status_code=486 end_reason=rejected"}));
    EXPECT_EQ(f.countOf<CallChangedEvent>(), 1);

    f.push(callId, CallSignalingState::rejected, {.remoteTarget = carol()});
    EXPECT_EQ(f.countOf<CallChangedEvent>(), 1);
    EXPECT_TRUE(f.ringer->commands().isEmpty());

    f.push(CallId(QStringLiteral("incoming-8")), CallSignalingState::rejected);
    EXPECT_FALSE(f.exists(CallId(QStringLiteral("incoming-8"))));
    EXPECT_EQ(f.failureCodes(), QStringList({"call.rejected_event_incomplete"}));
}

TEST(RuntimeCallingClientIncomingCall, AFailedRingtoneStartIsReportedAndTheCallGoesOn) {
    CallClientFixture f;
    f.startRegistered();
    f.ringer->failNextStart(StateError(QStringLiteral("no sound device")));
    const CallId callId = f.incomingCall();
    EXPECT_EQ(f.state(callId), CallState::incoming);
    ASSERT_EQ(f.failureEvents().size(), 1u);
    const CallingFailure failure = f.failureEvents()[0].failure;
    EXPECT_EQ(failure.code(), "call.ringtone_start_failed");
    EXPECT_EQ(failure.kind(), CallingFailureKind::media);
    EXPECT_EQ(failure.message(), "Failed to start the incoming call ringtone.");
    EXPECT_TRUE(failure.recoverable());
    EXPECT_EQ(failure.details().value("error"), "Bad state: no sound device");
    const CallingDiagnostic &failed = f.diagnostics.back();
    EXPECT_EQ(failed.message,
              "incoming_ringtone.start.command_failed call_id=incoming-1 error_type=StateError");
    EXPECT_EQ(failed.severity, CallingDiagnosticSeverity::error);
    EXPECT_EQ(failed.error, "Bad state: no sound device");

    auto answered = f.client->answer(callId);
    f.flush();
    EXPECT_TRUE(answered.hasValue()) << CallClientFixture::outcome(answered);
}

TEST(RuntimeCallingClientRinger, StopDiagnosticsCarryTheReasonAndTheElapsedTime) {
    CallClientFixture f(std::make_unique<SlowRinger>());
    f.startRegistered();
    const CallId callId(QStringLiteral("abc"));
    f.push(callId, CallSignalingState::incoming,
           {.remoteDescription = remoteOffer(), .remoteTarget = carol()});
    f.scheduler.advance(7ms);
    auto answered = f.client->answer(callId);
    f.flush();
    f.scheduler.advance(12ms);
    EXPECT_TRUE(answered.hasValue()) << CallClientFixture::outcome(answered);
    const QStringList messages = f.diagnosticMessages(CallingDiagnosticCategory::call);
    EXPECT_EQ(
        messages.mid(2),
        QStringList(
            {"incoming_ringtone.start.command_completed call_id=abc elapsed_ms=7",
             "incoming_ringtone.stop.requested call_id=abc reason=operator_answer call_state=incoming",
             "incoming_ringtone.stop.command_started call_id=abc reason=operator_answer",
             "incoming_ringtone.stop.command_completed call_id=abc reason=operator_answer elapsed_ms=12"}));
}

TEST(RuntimeCallingClientRinger, AFailedStopIsReportedAndTheCallStillEnds) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.ringer->failNextStop(StateError(QStringLiteral("device gone")));
    f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::canceled});
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.failureCodes(), QStringList({"call.ringtone_stop_failed"}));
    EXPECT_TRUE(
        f.diagnosticMessages(CallingDiagnosticCategory::call)
            .contains("incoming_ringtone.stop.command_failed call_id=incoming-1 reason=signaling_terminated "
                      "error_type=StateError"));
}

TEST(RuntimeCallingClientRinger, ADiagnosticsCallbackThatThrowsDisturbsNothing) {
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    auto client = RuntimeCallingClient::create(
        [](const RtcMediaEngineConfiguration &) { return std::make_unique<FakeRtcMediaEngine>(); },
        [](const CallingDiagnostic &) { throw StateError(QStringLiteral("log full")); },
        std::make_unique<FakeIncomingCallRinger>(), runtime);
    client->start(testing::sampleCallingConfiguration()).ignore();
    scheduler.advance(0s);
    const CallId callId(QStringLiteral("incoming-1"));
    runtime.pushCallEvent({.sequence = 1,
                           .occurredAt = scheduler.now(),
                           .callId = callId,
                           .state = CallSignalingState::incoming,
                           .remoteDescription = remoteOffer(),
                           .remoteTarget = carol()});
    scheduler.advance(0s);
    auto answered = client->answer(callId);
    scheduler.advance(0s);
    EXPECT_TRUE(answered.hasValue());
    EXPECT_EQ(client->snapshot().callById(callId)->state(), CallState::connecting);
}

// --- Signalling ---

TEST(RuntimeCallingClientSignaling, MetadataThatChangesIsPublished) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();
    const CallSignalingMetadata metadata(SignalingDialogId(callId.value(), "l1", "r1"), SignalingHeaders());
    f.push(callId, CallSignalingState::ringing, {.statusCode = 180, .signalingMetadata = metadata});
    EXPECT_EQ(f.call(callId).signalingMetadata(), metadata);
    const auto changes = f.countOf<CallChangedEvent>();
    f.push(callId, CallSignalingState::ringing, {.statusCode = 180, .signalingMetadata = metadata});
    EXPECT_EQ(f.countOf<CallChangedEvent>(), changes + 1);  // the state again, no metadata change
}

TEST(RuntimeCallingClientSignaling, CancelingOrTerminatingMovesALiveCallToTerminating) {
    for (const CallSignalingState state : {CallSignalingState::canceling, CallSignalingState::terminating}) {
        SCOPED_TRACE(wireName(state).toStdString());
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.outgoingCall();
        f.push(callId, state);
        EXPECT_EQ(f.state(callId), CallState::terminating);
        f.push(callId, state);
        EXPECT_EQ(f.state(callId), CallState::terminating);
        EXPECT_TRUE(f.failureEvents().empty());
    }
}

TEST(RuntimeCallingClientSignaling, TerminatedClosesTheMediaAndEndsTheCallCanceledUnlessTold) {
    struct Case {
        std::optional<CallEndReason> reason;
        CallEndReason expected;
    };
    for (const Case &c :
         std::initializer_list<Case>{{std::nullopt, CallEndReason::canceled},
                                     {CallEndReason::remoteHangup, CallEndReason::remoteHangup}}) {
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        f.scheduler.advance(2s);
        f.push(callId, CallSignalingState::terminated,
               {.statusCode = 200, .reason = QStringLiteral("OK"), .endReason = c.reason});
        const CallSnapshot call = f.call(callId);
        EXPECT_EQ(call.state(), CallState::terminated);
        EXPECT_EQ(call.endReason(), c.expected);
        EXPECT_EQ(call.endedAt(), f.scheduler.now());
        EXPECT_EQ(call.responseCode(), 200);
        EXPECT_FALSE(f.media->hasMedia(callId));
        EXPECT_TRUE(f.diagnosticMessages(CallingDiagnosticCategory::call)
                        .contains("incoming_ringtone.stop.requested call_id=" + callId.value() +
                                  " reason=signaling_terminated call_state=active"));
    }
}

TEST(RuntimeCallingClientSignaling, FailedEndsTheCallWithTheReasonOfItsStatusOrKind) {
    struct Case {
        std::optional<int> status;
        std::optional<CallingFailureKind> kind;
        CallEndReason reason;
    };
    using K = CallingFailureKind;
    using R = CallEndReason;
    for (const Case &c : std::initializer_list<Case>{{486, std::nullopt, R::busy},
                                                     {600, K::timeout, R::rejected},
                                                     {603, std::nullopt, R::rejected},
                                                     {404, std::nullopt, R::unavailable},
                                                     {410, std::nullopt, R::unavailable},
                                                     {480, K::media, R::unavailable},
                                                     {500, K::canceled, R::canceled},
                                                     {std::nullopt, K::timeout, R::timeout},
                                                     {std::nullopt, K::transport, R::transportFailure},
                                                     {std::nullopt, K::media, R::mediaFailure},
                                                     {std::nullopt, K::rejected, R::rejected},
                                                     {std::nullopt, K::authentication, R::protocolFailure},
                                                     {std::nullopt, K::internal, R::protocolFailure},
                                                     {std::nullopt, std::nullopt, R::protocolFailure}}) {
        SCOPED_TRACE(std::to_string(c.status.value_or(0)) + " " +
                     (c.kind ? wireName(*c.kind).toStdString() : "-"));
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.outgoingCall();
        std::optional<CallingFailure> failure;
        if (c.kind)
            failure = CallingFailure(QStringLiteral("call.worker_failure"), *c.kind, QStringLiteral("x"));
        f.push(callId, CallSignalingState::failed, {.statusCode = c.status, .failure = failure});
        const CallSnapshot call = f.call(callId);
        EXPECT_EQ(call.state(), CallState::failed);
        EXPECT_EQ(call.endReason(), c.reason);
        EXPECT_EQ(call.responseCode(), c.status);
        EXPECT_FALSE(f.media->hasMedia(callId));
    }
}

TEST(RuntimeCallingClientSignaling, AFailureWithoutItsOwnBecomesSignalingFailedWithTheReason) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();
    f.push(callId, CallSignalingState::failed, {.statusCode = 486, .reason = QStringLiteral("Busy Here")});
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::busy);
    ASSERT_TRUE(f.call(callId).failure());
    EXPECT_EQ(f.call(callId).failure()->code(), "call.signaling_failed");
    EXPECT_EQ(f.call(callId).failure()->message(), "Busy Here");
    EXPECT_EQ(f.call(callId).responseReason(), "Busy Here");
    EXPECT_EQ(f.failureCodes(), QStringList({"call.signaling_failed"}));
    EXPECT_TRUE(f.diagnosticMessages(CallingDiagnosticCategory::call)
                    .contains("incoming_ringtone.stop.requested call_id=" + callId.value() +
                              " reason=signaling_failed call_state=inviting"));

    CallClientFixture g;
    g.startRegistered();
    const CallId other = g.outgoingCall();
    g.push(other, CallSignalingState::failed);
    EXPECT_EQ(g.call(other).failure()->message(), "The SIP call failed.");
}

TEST(RuntimeCallingClientSignaling, AnEventThatFailsOnAConfirmedCallCleansUpTheDialogThenFailsIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("hangupCall");
    // A late 180 cannot move an active call back to ringing.
    f.push(callId, CallSignalingState::ringing, {.statusCode = 180});
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
    EXPECT_EQ(f.state(callId), CallState::active);
    f.runtime.release("hangupCall");
    f.flush();
    const CallSnapshot call = f.call(callId);
    EXPECT_EQ(call.state(), CallState::failed);
    EXPECT_EQ(call.endReason(), CallEndReason::protocolFailure);
    EXPECT_EQ(call.failure()->code(), "call.invalid_transition");
    EXPECT_FALSE(f.media->hasMedia(callId));
}

TEST(RuntimeCallingClientSignaling, AnEventThatFailsBeforeTheDialogFailsTheCallWithoutABye) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();
    f.media->failNext("applyRemoteDescription",
                      CallingFailure(QStringLiteral("media.remote_answer_rejected"),
                                     CallingFailureKind::protocol, QStringLiteral("bad")));
    f.push(callId, CallSignalingState::earlyMedia, {.remoteDescription = remoteAnswer(), .statusCode = 183});
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
    EXPECT_EQ(f.call(callId).failure()->code(), "media.remote_answer_rejected");
    EXPECT_EQ(f.countCommands("hangupCall"), 0);
}

// --- Media events ---

TEST(RuntimeCallingClientMedia, AFailureNotToleratedCleansUpTheDialogThenFailsTheCall) {
    for (const bool recoverable : {false, true}) {
        SCOPED_TRACE(recoverable ? "recoverable, not remotely held" : "not recoverable");
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        f.runtime.holdNext("hangupCall");
        const CallingFailure failure(QStringLiteral("media.vexo_native_ice_failed"),
                                     CallingFailureKind::media, QStringLiteral("ICE failed."), recoverable);
        f.media->emitEvent(RtcMediaFailureEvent{{f.scheduler.now(), callId}, failure});
        f.flush();
        EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
        EXPECT_EQ(f.state(callId), CallState::active);
        f.runtime.release("hangupCall");
        f.flush();
        EXPECT_EQ(f.state(callId), CallState::failed);
        EXPECT_EQ(f.call(callId).endReason(), CallEndReason::mediaFailure);
        EXPECT_EQ(f.call(callId).failure(), failure);
        EXPECT_EQ(f.failureCodes(), QStringList({"media.vexo_native_ice_failed"}));
    }
}

TEST(RuntimeCallingClientMedia, WhileTheDialogIsCleanedUpControlsAreRefusedAndAHangupWaitsForIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("hangupCall");
    f.media->emitEvent(RtcMediaFailureEvent{{f.scheduler.now(), callId},
                                            CallingFailure(QStringLiteral("media.vexo_native_internal"),
                                                           CallingFailureKind::media, QStringLiteral("x"))});
    f.flush();
    ASSERT_EQ(f.countCommands("hangupCall"), 1);
    const CallingFailure refused = f.failureOf(f.client->sendDtmf(callId, QStringLiteral("1")));
    EXPECT_EQ(refused.code(), "call.terminating");
    EXPECT_EQ(refused.message(), "The call is being terminated after a local failure.");
    EXPECT_EQ(f.failureOf(f.client->setCallHeld(callId, true)).code(), "call.terminating");

    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_FALSE(hungUp.isCompleted());
    f.runtime.release("hangupCall");
    f.flush();
    EXPECT_TRUE(hungUp.hasValue());
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
    EXPECT_EQ(f.state(callId), CallState::failed);
}

TEST(RuntimeCallingClientMedia, EventsOfAnEndedOrUnknownCallChangeNothing) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::remoteHangup});
    const auto revision = f.client->snapshot().revision();
    const auto events = f.events.size();
    const CallingFailure failure(QStringLiteral("media.x"), CallingFailureKind::media, QStringLiteral("x"));
    for (const CallId &id : {callId, CallId(QStringLiteral("unknown"))}) {
        f.media->emitEvent(RtcMediaFailureEvent{{f.scheduler.now(), id}, failure});
        f.media->emitEvent(RtcMicrophoneLevelChangedEvent{{f.scheduler.now(), id}, 0.5});
        f.media->emitState(id, RtcMediaState::active);
    }
    f.flush();
    EXPECT_EQ(f.client->snapshot().revision(), revision);
    EXPECT_EQ(f.events.size(), events);
    EXPECT_EQ(f.countCommands("hangupCall"), 0);
}

TEST(RuntimeCallingClientMedia, AMicrophoneLevelTakesARevisionWithoutANewSnapshot) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    const auto revision = f.client->snapshot().revision();
    const DateTime measuredAt = f.scheduler.now().add(-5ms);
    f.media->emitEvent(RtcMicrophoneLevelChangedEvent{{measuredAt, callId}, 0.25});
    f.flush();
    const auto *level = std::get_if<CallMicrophoneLevelChangedEvent>(&f.events.back());
    ASSERT_TRUE(level);
    EXPECT_EQ(level->revision, revision + 1);
    EXPECT_EQ(level->occurredAt, measuredAt);
    EXPECT_EQ(level->callId, callId);
    EXPECT_EQ(level->level, 0.25);
    EXPECT_EQ(f.client->snapshot().revision(), revision);
    // The next snapshot skips the level's number.
    f.push(callId, CallSignalingState::terminating);
    EXPECT_EQ(f.client->snapshot().revision(), revision + 2);
}

TEST(RuntimeCallingClientMedia, EveryEventButALevelIsLoggedWithItsSeverity) {
    struct Case {
        RtcMediaEvent event;
        CallingDiagnosticSeverity severity;
        const char *message;
        std::optional<QString> error;
    };
    const CallId id(QStringLiteral("c1"));
    const DateTime at = DateTime::utc(2024, 5, 6, 7, 8, 9);
    const CallingFailure failure(QStringLiteral("media.vexo_native_busy"), CallingFailureKind::media,
                                 QStringLiteral("Engine busy."), false,
                                 TextMap{{"attempt", "2"}, {"stage", "offer"}});
    using S = RtcMediaDiagnosticSeverity;
    const std::vector<Case> cases{
        {RtcMediaStateChangedEvent{{at, id}, RtcMediaState::active}, CallingDiagnosticSeverity::info,
         "Media c1: state changed to active.", std::nullopt},
        {RtcMediaStateChangedEvent{{at, id}, RtcMediaState::closed}, CallingDiagnosticSeverity::info,
         "Media c1: state changed to closed.", std::nullopt},
        {RtcMediaFailureEvent{{at, id}, failure}, CallingDiagnosticSeverity::error,
         "Media c1: media.vexo_native_busy: Engine busy. [attempt=2, stage=offer]",
         QStringLiteral("CallingFailure(media.vexo_native_busy, Engine busy.)")},
        {RtcMediaDiagnosticEvent{{at, id}, QStringLiteral("ice.gathering"), S::debug, {}},
         CallingDiagnosticSeverity::trace, "Media c1: ice.gathering", std::nullopt},
        {RtcMediaDiagnosticEvent{
             {at, id}, QStringLiteral("ice.connected"), S::info, TextMap{{"pair", "a-b"}}},
         CallingDiagnosticSeverity::info, "Media c1: ice.connected [pair=a-b]", std::nullopt},
        {RtcMediaDiagnosticEvent{{at, id}, QStringLiteral("ice.slow"), S::warning, {}},
         CallingDiagnosticSeverity::warning, "Media c1: ice.slow", std::nullopt},
        {RtcMediaDiagnosticEvent{{at, id}, QStringLiteral("ice.lost"), S::error, {}},
         CallingDiagnosticSeverity::warning, "Media c1: ice.lost", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        CallClientFixture f;
        f.media->emitEvent(c.event);
        f.flush();
        ASSERT_EQ(f.diagnostics.size(), 1u);
        const CallingDiagnostic &logged = f.diagnostics[0];
        EXPECT_EQ(logged.message, c.message);
        EXPECT_EQ(logged.severity, c.severity);
        EXPECT_EQ(logged.category, CallingDiagnosticCategory::media);
        EXPECT_EQ(logged.occurredAt, at);
        EXPECT_EQ(logged.error, c.error);
    }
    CallClientFixture f;
    f.media->emitEvent(RtcMicrophoneLevelChangedEvent{{at, id}, 0.5});
    f.flush();
    EXPECT_TRUE(f.diagnostics.empty());
}

// --- What the stop of registration and the loss of signalling do to calls ---

TEST(RuntimeCallingClientStopWithCalls, ARingingCallIsRejectedUnavailableAndEndsLocally) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    auto stopped = f.client->stopRegistration();
    f.flush();
    EXPECT_TRUE(stopped.hasValue()) << CallClientFixture::outcome(stopped);
    EXPECT_EQ(f.commands("rejectIncomingCall"), QStringList({"callId=incoming-1 rejectReason=unavailable"}));
    EXPECT_FALSE(f.ringer->isSoundPlaying());
    EXPECT_TRUE(f.diagnosticMessages(CallingDiagnosticCategory::call)
                    .contains("incoming_ringtone.stop.requested call_id=incoming-1 reason=client_stopping "
                              "call_state=incoming"));
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
}

TEST(RuntimeCallingClientStopWithCalls, AByeInFlightIsAwaitedInsteadOfSentAgain) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("hangupCall");
    auto hungUp = f.client->hangup(callId);
    f.flush();
    auto stopped = f.client->stopRegistration();
    f.flush();
    EXPECT_FALSE(stopped.isCompleted());
    EXPECT_EQ(f.countCommands("stopRegistration"), 0);
    f.runtime.release("hangupCall");
    f.flush();
    EXPECT_TRUE(stopped.hasValue()) << CallClientFixture::outcome(stopped);
    EXPECT_TRUE(hungUp.hasValue());
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
}

TEST(RuntimeCallingClientRestriction, ALossOfSignallingRestrictsEveryControlButHangup) {
    CallClientFixture f;
    f.startRegistered();
    const CallId first = f.activeOutgoingCall();
    const CallId second = f.incomingCall();
    f.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    f.flush();
    const auto restriction = f.client->snapshot().controlRestriction();
    ASSERT_TRUE(restriction);
    EXPECT_EQ(restriction->affectedCallIds, std::vector<CallId>({first, second}));

    struct Control {
        const char *name;
        std::function<async::Future<void>()> run;
    };
    const std::vector<Control> controls{
        {"startOutgoingCall",
         [&] {
             return f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions())
                 .then([](const CallId &) {});
         }},
        {"answer", [&] { return f.client->answer(second); }},
        {"reject", [&] { return f.client->reject(second); }},
        {"hold", [&] { return f.client->setCallHeld(first, true); }},
        {"swap", [&] { return f.client->swapCalls(first, second); }},
        {"transfer", [&] { return f.client->attendedTransfer(first, second); }},
        {"dtmf", [&] { return f.client->sendDtmf(first, QStringLiteral("1")); }},
    };
    for (const Control &control : controls) {
        SCOPED_TRACE(control.name);
        const CallingFailure refused = f.failureOf(control.run());
        EXPECT_EQ(refused.code(), "calling.controls_restricted_after_signaling_loss");
        EXPECT_EQ(refused.details().value("affectedCallIds"), first.value() + u',' + second.value());
    }
    EXPECT_EQ(
        f.countCommands("setCallHeld") + f.countCommands("sendDtmf") + f.countCommands("answerIncomingCall"),
        0);

    // A reconnection does not lift it; only the end of the last affected call does.
    f.runtime.pushConnectionState(SignalingConnectionState::connected);
    f.flush();
    EXPECT_TRUE(f.client->snapshot().controlRestriction());
    auto hungUp = f.client->hangup(first);
    f.flush();
    EXPECT_TRUE(hungUp.hasValue());
    f.push(first, CallSignalingState::terminated, {.endReason = CallEndReason::localHangup});
    EXPECT_TRUE(f.client->snapshot().controlRestriction());
    const auto lifts = f.countOf<CallingControlRestrictionChangedEvent>();
    f.push(second, CallSignalingState::terminated, {.endReason = CallEndReason::canceled});
    EXPECT_FALSE(f.client->snapshot().controlRestriction());
    ASSERT_EQ(f.countOf<CallingControlRestrictionChangedEvent>(), lifts + 1);
    const auto &lifted = std::get<CallingControlRestrictionChangedEvent>(f.events.back());
    EXPECT_EQ(lifted.previous, restriction);
    EXPECT_FALSE(lifted.current);
}

TEST(RuntimeCallingClientRestriction, StopRegistrationLiftsIt) {
    CallClientFixture f;
    f.startRegistered();
    f.incomingCall();
    f.runtime.pushConnectionState(SignalingConnectionState::disconnected);
    f.flush();
    ASSERT_TRUE(f.client->snapshot().controlRestriction());
    auto stopped = f.client->stopRegistration();
    f.flush();
    EXPECT_TRUE(stopped.hasValue());
    EXPECT_FALSE(f.client->snapshot().controlRestriction());
}

TEST(RuntimeCallingClientRestriction, UnderAllowAfterReconnectNoneIsSet) {
    CallClientFixture f;
    f.startRegistered(f.configurationWith(MicrophoneControlPolicy::shared,
                                          ActiveCallSignalingLossPolicy::allowAfterReconnect));
    const CallId callId = f.activeOutgoingCall();
    f.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    f.flush();
    EXPECT_FALSE(f.client->snapshot().controlRestriction());
    EXPECT_EQ(f.countOf<CallingControlRestrictionChangedEvent>(), 0);
    auto sent = f.client->sendDtmf(callId, QStringLiteral("1"));
    f.flush();
    EXPECT_TRUE(sent.hasValue());
}

}  // namespace
}  // namespace vexo
