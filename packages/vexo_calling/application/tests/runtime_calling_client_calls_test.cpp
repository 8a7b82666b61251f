#include <gtest/gtest.h>

#include <initializer_list>

#include "call_client_fixture.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallClientFixture;
using testing::remoteAnswer;
using testing::remoteOffer;

CallingFailure failure(const char *code, CallingFailureKind kind = CallingFailureKind::protocol,
                       const char *message = "refused", bool recoverable = false, TextMap details = {}) {
    return CallingFailure(QString::fromUtf8(code), kind, QString::fromUtf8(message), recoverable,
                          std::move(details));
}

std::exception_ptr timeoutError(const char *type) {
    return std::make_exception_ptr(
        TimeoutError(QStringLiteral("Runtime command %1 timed out.").arg(QLatin1String(type)), 120s));
}

// --- Ended calls ---

// Ended calls stay for the application to show, but not without bound (every change copies them):
// the last 50 to end, and of those only the ones of the last hour; their records go with them.
TEST(RuntimeCallingClientEndedCalls, KeepsTheLastFiftyEndedCallsOfTheLastHourAndForgetsTheRest) {
    CallClientFixture f;
    f.startRegistered();
    std::vector<CallId> ended;
    std::size_t recordsAtFifty = 0;
    for (int i = 0; i < 60; ++i) {
        const CallId callId = f.activeOutgoingCall();
        f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::remoteHangup});
        ended.push_back(callId);
        if (i == 49) recordsAtFifty = f.client->callRecordCount();
        f.scheduler.advance(30s);
    }
    const auto callIds = [&] {
        std::vector<CallId> ids;
        for (const CallSnapshot &call : f.client->snapshot().calls()) ids.push_back(call.callId());
        return ids;
    };
    EXPECT_EQ(callIds(), std::vector<CallId>(ended.begin() + 10, ended.end()));
    EXPECT_EQ(f.client->callRecordCount(), recordsAtFifty);

    // Call i ended at i * 30 s; 75 minutes in, those before minute 15 are over an hour old and leave
    // at the next change.
    f.scheduler.advance(45min);
    const CallId live = f.outgoingCall();
    std::vector<CallId> expected(ended.begin() + 30, ended.end());
    expected.push_back(live);
    EXPECT_EQ(callIds(), expected);
    EXPECT_LT(f.client->callRecordCount(), recordsAtFifty);
    auto hangup = f.client->hangup(ended.front());
    f.flush();
    EXPECT_EQ(f.failureOf(hangup).code(), "call.not_found");
}

// --- Outgoing calls ---

TEST(RuntimeCallingClientOutgoingCall, MakesTheOfferAndMutesBeforeTheCallGoesOutWithItsTargetAndHeaders) {
    CallClientFixture f;
    f.startRegistered();
    f.media->holdNext("createOffer");
    f.runtime.holdNext("startOutgoingCall");
    OutgoingCallOptions options(SignalingHeaders({{QStringLiteral("X-Queue"), {QStringLiteral("7")}}}));
    auto started = f.client->startOutgoingCall(testing::bob(), options);
    f.flush();

    ASSERT_EQ(f.client->snapshot().calls().size(), 1u);
    const CallSnapshot preparing = *f.client->snapshot().calls().begin();
    const CallId callId = preparing.callId();
    EXPECT_EQ(callId.value().size(), 36);
    EXPECT_EQ(preparing.state(), CallState::preparing);
    EXPECT_EQ(preparing.direction(), CallDirection::outgoing);
    EXPECT_EQ(preparing.target(), testing::bob());
    EXPECT_EQ(preparing.createdAt(), f.scheduler.now());
    EXPECT_FALSE(preparing.muted());
    EXPECT_EQ(f.countCommands("startOutgoingCall"), 0);

    f.media->release("createOffer");
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::inviting);
    // Shared capture: every new call gets the client's mute flag.
    EXPECT_EQ(
        f.media->calls().mid(f.media->calls().indexOf("createOffer(" + callId.value() + ")")),
        QStringList({"createOffer(" + callId.value() + ")", "setMuted(" + callId.value() + ", false)"}));
    const auto &command = f.runtime.lastCommand("startOutgoingCall");
    EXPECT_EQ(command.timeout, 120s);
    EXPECT_EQ(command.values.find("callId")->asString(), callId.value());
    EXPECT_EQ(command.values.find("target")->find("address")->asString(), "sip:bob@pbx.example");
    EXPECT_EQ(command.values.find("description")->find("type")->asString(), "offer");
    EXPECT_EQ(command.values.find("headers")->debugText(), R"({"x-queue": ["7"]})");
    EXPECT_FALSE(started.isCompleted());

    f.runtime.release("startOutgoingCall");
    f.flush();
    ASSERT_TRUE(started.hasValue());
    EXPECT_EQ(started.value(), callId);
    // Progress comes as signalling events; accepting the call is no completed operation.
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 0);
}

TEST(RuntimeCallingClientOutgoingCall, GuardsRefuseBeforeAnyCallExists) {
    struct Case {
        const char *name;
        std::function<void(CallClientFixture &)> arrange;
        const char *code;
        bool recoverable;
    };
    const std::vector<Case> cases{
        {"not registered", [](CallClientFixture &) {}, "registration.required", true},
        {"connection down",
         [](CallClientFixture &f) {
             f.startRegistered();
             f.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
         },
         "registration.required", true},
        {"eight live calls",
         [](CallClientFixture &f) {
             f.startRegistered();
             for (int i = 0; i < 8; ++i) f.incomingCall(QStringLiteral("incoming-%1").arg(i));
         },
         "call.session_capacity_reached", false},
        {"another call connecting",
         [](CallClientFixture &f) {
             f.startRegistered();
             const CallId other = f.outgoingCall();
             f.push(other, CallSignalingState::confirmed, {.remoteDescription = remoteAnswer()});
         },
         "call.activation_busy", true},
        {"another call inviting",
         [](CallClientFixture &f) {
             f.startRegistered();
             f.outgoingCall();
         },
         "call.activation_busy", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        c.arrange(f);
        f.flush();
        const std::size_t callsBefore = f.client->snapshot().calls().size();
        const std::size_t eventsBefore = f.events.size();
        const CallingFailure refused =
            f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
        EXPECT_EQ(refused.code(), c.code);
        EXPECT_EQ(refused.recoverable(), c.recoverable);
        EXPECT_EQ(f.client->snapshot().calls().size(), callsBefore);
        ASSERT_EQ(f.events.size(), eventsBefore + 1);
        EXPECT_EQ(std::get<CallingFailureEvent>(f.events.back()).failure, refused);
    }
}

TEST(RuntimeCallingClientOutgoingCall, AFailedOfferOrCommandFailsTheCallWithItsMediaClosed) {
    struct Case {
        const char *name;
        std::function<void(CallClientFixture &)> script;
        const char *code;
        CallingFailureKind kind;
    };
    const std::vector<Case> cases{
        {"offer",
         [](CallClientFixture &f) {
             f.media->failNext("createOffer", failure("media.vexo_native_busy", CallingFailureKind::media));
         },
         "media.vexo_native_busy", CallingFailureKind::media},
        {"command refused",
         [](CallClientFixture &f) {
             f.runtime.failNext("startOutgoingCall", failure("call.registration_required"));
         },
         "call.registration_required", CallingFailureKind::protocol},
        {"command timed out",
         [](CallClientFixture &f) {
             f.runtime.failNextWith("startOutgoingCall", timeoutError("startOutgoingCall"));
         },
         "call.start_failed", CallingFailureKind::internal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        c.script(f);
        const CallingFailure failed =
            f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
        EXPECT_EQ(failed.code(), c.code);
        EXPECT_EQ(failed.kind(), c.kind);
        ASSERT_EQ(f.client->snapshot().calls().size(), 1u);
        const CallSnapshot call = *f.client->snapshot().calls().begin();
        EXPECT_EQ(call.state(), CallState::failed);
        EXPECT_EQ(call.endReason(), CallEndReason::protocolFailure);
        EXPECT_EQ(call.failure(), failed);
        EXPECT_FALSE(f.media->hasMedia(call.callId()));
        EXPECT_EQ(f.failureCodes(), QStringList({c.code}));
    }
}

TEST(RuntimeCallingClientOutgoingCall, EachChangeTakesTheNextRevisionAndAFailureFollowsTheFailedSnapshot) {
    CallClientFixture f;
    const CallingFailure refused =
        f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(revisionOf(f.events[0]), 1);
    EXPECT_EQ(f.client->snapshot().revision(), 1);
    EXPECT_EQ(std::get<CallingFailureEvent>(f.events[0]).failure, refused);

    f.startRegistered();
    const qint64 before = f.client->snapshot().revision();
    const std::size_t from = f.events.size();
    f.runtime.failNextWith("startOutgoingCall", timeoutError("startOutgoingCall"));
    const CallingFailure failed =
        f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
    ASSERT_EQ(f.events.size(), from + 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(revisionOf(f.events[from + i]), before + 1 + qint64(i));
    EXPECT_TRUE(std::holds_alternative<CallChangedEvent>(f.events[from]));      // preparing
    EXPECT_TRUE(std::holds_alternative<CallChangedEvent>(f.events[from + 1]));  // inviting
    EXPECT_TRUE(std::holds_alternative<CallChangedEvent>(f.events[from + 2]));  // failed
    const auto &announced = std::get<CallingFailureEvent>(f.events[from + 3]);
    EXPECT_EQ(announced.failure, failed);
    EXPECT_EQ(announced.callId, f.client->snapshot().calls().begin()->callId());
    EXPECT_EQ(f.client->snapshot().revision(), before + 4);
}

TEST(RuntimeCallingClientOutgoingCall, ANonCallingCommandErrorIsKeptInTheDetails) {
    CallClientFixture f;
    f.startRegistered();
    f.runtime.failNextWith("startOutgoingCall", timeoutError("startOutgoingCall"));
    const CallingFailure failed =
        f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
    EXPECT_EQ(failed.message(), "Failed to start the outgoing call.");
    EXPECT_EQ(failed.details().value("error"),
              "TimeoutException after 0:02:00.000000: Runtime command startOutgoingCall timed out.");
}

TEST(RuntimeCallingClientOutgoingCall, AHangupWhileTheOfferIsMadeCancelsTheCallWithoutAnyCommand) {
    CallClientFixture f;
    f.startRegistered();
    f.media->holdNext("createOffer");
    auto started = f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions());
    f.flush();
    const CallId callId = f.client->snapshot().calls().begin()->callId();

    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_TRUE(hungUp.hasValue()) << CallClientFixture::outcome(hungUp);
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::canceled);

    f.media->release("createOffer");
    f.flush();
    ASSERT_TRUE(started.hasValue()) << CallClientFixture::outcome(started);
    EXPECT_EQ(started.value(), callId);
    EXPECT_EQ(f.countCommands("startOutgoingCall"), 0);
    EXPECT_EQ(f.countMediaCalls("setMuted"), 0);
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_TRUE(f.failureEvents().empty());
}

TEST(RuntimeCallingClientOutgoingCall, AnOfferThatArrivesWhileTheHangupStillClosesItsMediaSendsNothing) {
    CallClientFixture f;
    f.startRegistered();
    f.media->holdNext("createOffer");
    auto started = f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions());
    f.flush();
    const CallId callId = f.client->snapshot().calls().begin()->callId();
    f.media->holdNext("close");
    auto hungUp = f.client->hangup(callId);
    f.flush();
    ASSERT_EQ(f.state(callId), CallState::terminating);

    f.media->release("createOffer");
    f.flush();
    EXPECT_FALSE(started.isCompleted());
    f.media->release("close");
    f.flush();
    ASSERT_TRUE(started.hasValue()) << CallClientFixture::outcome(started);
    EXPECT_TRUE(hungUp.hasValue()) << CallClientFixture::outcome(hungUp);
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::canceled);
    EXPECT_EQ(f.countCommands("startOutgoingCall"), 0);
    EXPECT_TRUE(f.failureEvents().empty());
}

TEST(RuntimeCallingClientOutgoingCall, ProgressesThroughTryingRingingAndEarlyMediaToConnecting) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();

    f.push(callId, CallSignalingState::trying, {.statusCode = 100, .reason = QStringLiteral("Trying")});
    EXPECT_EQ(f.state(callId), CallState::progressing);
    EXPECT_EQ(f.call(callId).responseCode(), 100);
    EXPECT_EQ(f.call(callId).responseReason(), "Trying");

    f.push(callId, CallSignalingState::ringing, {.statusCode = 180, .reason = QStringLiteral("Ringing")});
    EXPECT_EQ(f.state(callId), CallState::ringing);
    EXPECT_EQ(f.call(callId).responseCode(), 180);

    f.push(callId, CallSignalingState::confirmed,
           {.remoteDescription = remoteAnswer(), .statusCode = 200, .reason = QStringLiteral("OK")});
    EXPECT_EQ(f.state(callId), CallState::connecting);
    EXPECT_EQ(f.call(callId).responseCode(), 200);
    EXPECT_EQ(f.countMediaCalls("applyRemoteDescription(" + callId.value() + ")"), 1);
}

TEST(RuntimeCallingClientOutgoingCall, EarlyMediaAppliesTheFirstAnswerAndTheFinalOneIsIgnored) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();
    f.push(callId, CallSignalingState::earlyMedia, {.remoteDescription = remoteAnswer(), .statusCode = 183});
    EXPECT_EQ(f.state(callId), CallState::progressing);
    EXPECT_EQ(f.call(callId).responseCode(), 183);
    EXPECT_EQ(f.countMediaCalls("applyRemoteDescription"), 1);

    f.push(callId, CallSignalingState::confirmed, {.remoteDescription = remoteAnswer(), .statusCode = 200});
    EXPECT_EQ(f.state(callId), CallState::connecting);
    EXPECT_EQ(f.countMediaCalls("applyRemoteDescription"), 1);
}

TEST(RuntimeCallingClientOutgoingCall, BecomesActiveAtTheLaterOfDialogAndMedia) {
    for (const bool dialogFirst : {true, false}) {
        SCOPED_TRACE(dialogFirst ? "dialog first" : "media first");
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.outgoingCall();
        const auto confirm = [&] {
            f.push(callId, CallSignalingState::confirmed,
                   {.remoteDescription = remoteAnswer(), .statusCode = 200});
        };
        const auto mediaActive = [&] {
            f.media->emitState(callId, RtcMediaState::active);
            f.flush();
        };
        if (dialogFirst)
            confirm();
        else
            mediaActive();
        EXPECT_NE(f.state(callId), CallState::active);
        f.scheduler.advance(3s);
        const DateTime later = f.scheduler.now();
        if (dialogFirst)
            mediaActive();
        else
            confirm();
        EXPECT_EQ(f.state(callId), CallState::active);
        EXPECT_EQ(f.call(callId).connectedAt(), later);
    }
}

// --- Incoming calls ---

TEST(RuntimeCallingClientAnswer, StopsTheRingerThenConnectsMakesTheAnswerAndSendsIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    ASSERT_TRUE(f.ringer->isRinging(callId));
    f.media->holdNext("createAnswer");
    auto answered = f.client->answer(callId);
    f.flush();
    EXPECT_FALSE(f.ringer->isRinging(callId));
    EXPECT_EQ(f.ringer->commands(), QStringList({"start incoming-1", "stop incoming-1"}));
    EXPECT_TRUE(
        f.diagnosticMessages(CallingDiagnosticCategory::call)
            .contains("incoming_ringtone.stop.command_completed call_id=incoming-1 reason=operator_answer "
                      "elapsed_ms=0"));
    EXPECT_EQ(f.state(callId), CallState::connecting);
    EXPECT_EQ(f.countCommands("answerIncomingCall"), 0);

    f.media->release("createAnswer");
    f.flush();
    EXPECT_TRUE(answered.hasValue()) << CallClientFixture::outcome(answered);
    EXPECT_EQ(f.media->calls().mid(f.media->calls().indexOf("createAnswer(incoming-1)")),
              QStringList({"createAnswer(incoming-1)", "setMuted(incoming-1, false)"}));
    const auto &command = f.runtime.lastCommand("answerIncomingCall");
    EXPECT_EQ(command.timeout, 5s);
    EXPECT_EQ(command.values.find("callId")->asString(), "incoming-1");
    EXPECT_EQ(command.values.find("description")->find("type")->asString(), "answer");
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 1);
    EXPECT_EQ(f.state(callId), CallState::connecting);

    // Active once the ACK confirms the dialog and the audio flows.
    f.push(callId, CallSignalingState::confirmed);
    f.media->emitState(callId, RtcMediaState::active);
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::active);
}

TEST(RuntimeCallingClientAnswer, AnAnswerMadeAfterTheCallWasHungUpIsNotSent) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.media->holdNext("createAnswer");
    auto answered = f.client->answer(callId);
    f.flush();
    ASSERT_EQ(f.state(callId), CallState::connecting);
    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=incoming-1"}));

    f.media->release("createAnswer");
    f.flush();
    EXPECT_TRUE(answered.hasValue()) << CallClientFixture::outcome(answered);
    EXPECT_TRUE(hungUp.hasValue());
    EXPECT_EQ(f.countCommands("answerIncomingCall"), 0);
    EXPECT_EQ(f.countMediaCalls("setMuted"), 0);
    EXPECT_FALSE(f.media->hasMedia(callId));
    EXPECT_EQ(f.state(callId), CallState::terminating);
}

TEST(RuntimeCallingClientAnswer, AMediaFailureRejectsTheCallAsNotAcceptable) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.media->failNext("createAnswer", failure("media.vexo_native_busy", CallingFailureKind::media));
    const CallingFailure failed = f.failureOf(f.client->answer(callId));
    EXPECT_EQ(failed.code(), "media.vexo_native_busy");
    EXPECT_EQ(f.commands("rejectIncomingCall"),
              QStringList({"callId=incoming-1 rejectReason=notAcceptable"}));
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::mediaFailure);
    EXPECT_EQ(f.countCommands("answerIncomingCall"), 0);
}

TEST(RuntimeCallingClientAnswer, AFailedAnswerCommandFailsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.runtime.failNextWith("answerIncomingCall", timeoutError("answerIncomingCall"));
    const CallingFailure failed = f.failureOf(f.client->answer(callId));
    EXPECT_EQ(failed.code(), "call.answer_signaling_failed");
    EXPECT_EQ(failed.message(), "Failed to send the incoming call answer.");
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
    EXPECT_FALSE(f.media->hasMedia(callId));
}

TEST(RuntimeCallingClientAnswer, RefusesWhatIsNoRingingIncomingCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId outgoing = f.outgoingCall();
    EXPECT_EQ(f.failureOf(f.client->answer(outgoing)).message(),
              "Call " + outgoing.value() + " is inviting.");
    EXPECT_EQ(f.failureOf(f.client->answer(CallId(QStringLiteral("nobody")))).code(), "call.not_found");
}

TEST(RuntimeCallingClientReject, DeclinesAndStopsTheRingerThenEndsWhenTheRuntimeReportsIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    auto rejected = f.client->reject(callId);
    f.flush();
    EXPECT_TRUE(rejected.hasValue()) << CallClientFixture::outcome(rejected);
    EXPECT_EQ(f.commands("rejectIncomingCall"), QStringList({"callId=incoming-1 rejectReason=declined"}));
    EXPECT_TRUE(f.diagnosticMessages(CallingDiagnosticCategory::call)
                    .contains("incoming_ringtone.stop.requested call_id=incoming-1 reason=operator_reject "
                              "call_state=incoming"));
    EXPECT_FALSE(f.ringer->isSoundPlaying());
    EXPECT_EQ(f.state(callId), CallState::terminating);
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 1);

    f.push(callId, CallSignalingState::terminated, {.statusCode = 603, .endReason = CallEndReason::rejected});
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::rejected);
}

TEST(RuntimeCallingClientReject, AFailedRejectionFailsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.runtime.failNextWith("rejectIncomingCall", timeoutError("rejectIncomingCall"));
    const CallingFailure failed = f.failureOf(f.client->reject(callId));
    EXPECT_EQ(failed.code(), "call.reject_failed");
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
}

TEST(RuntimeCallingClientReject, RefusesAnOutgoingCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.outgoingCall();
    EXPECT_EQ(f.failureOf(f.client->reject(callId)).code(), "call.invalid_state");
    EXPECT_EQ(f.countCommands("rejectIncomingCall"), 0);
}

// --- Hang up ---

enum class Reach { inviting, progressing, ringing, connecting, active, holding };

CallId reach(CallClientFixture &f, Reach target) {
    const CallId callId = f.outgoingCall();
    switch (target) {
        case Reach::inviting:
            break;
        case Reach::progressing:
            f.push(callId, CallSignalingState::trying, {.statusCode = 100});
            break;
        case Reach::ringing:
            f.push(callId, CallSignalingState::ringing, {.statusCode = 180});
            break;
        case Reach::connecting:
            f.push(callId, CallSignalingState::confirmed, {.remoteDescription = remoteAnswer()});
            break;
        case Reach::active:
        case Reach::holding:
            f.push(callId, CallSignalingState::confirmed, {.remoteDescription = remoteAnswer()});
            f.media->emitState(callId, RtcMediaState::active);
            f.flush();
            if (target == Reach::holding) {
                f.runtime.holdNext("setCallHeld");
                f.client->setCallHeld(callId, true).ignore();
                f.flush();
            }
            break;
    }
    return callId;
}

TEST(RuntimeCallingClientHangup, SendsTheCommandThatFitsTheState) {
    struct Case {
        Reach state;
        const char *command;
    };
    for (const Case &c : std::initializer_list<Case>{{Reach::inviting, "cancelCall"},
                                                     {Reach::progressing, "cancelCall"},
                                                     {Reach::ringing, "cancelCall"},
                                                     {Reach::connecting, "hangupCall"},
                                                     {Reach::active, "hangupCall"},
                                                     {Reach::holding, "hangupCall"}}) {
        SCOPED_TRACE(c.command + std::to_string(static_cast<int>(c.state)));
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = reach(f, c.state);
        auto hungUp = f.client->hangup(callId);
        f.flush();
        EXPECT_TRUE(hungUp.hasValue()) << CallClientFixture::outcome(hungUp);
        EXPECT_EQ(f.commands(c.command), QStringList({"callId=" + callId.value()}));
        EXPECT_EQ(f.countCommands("cancelCall") + f.countCommands("hangupCall"), 1);
        EXPECT_EQ(f.runtime.lastCommand(c.command).timeout, 120s);
        EXPECT_EQ(f.state(callId), CallState::terminating);
        EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 1);

        // Ending it is the runtime's report, not the command's answer.
        f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::localHangup});
        EXPECT_EQ(f.state(callId), CallState::terminated);
        EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
        EXPECT_FALSE(f.media->hasMedia(callId));
    }
}

TEST(RuntimeCallingClientHangup, ATerminatingOrEndedCallGetsNoCommand) {
    CallClientFixture f;
    f.startRegistered();
    const CallId terminating = f.activeOutgoingCall();
    f.push(terminating, CallSignalingState::terminating, {.endReason = CallEndReason::remoteHangup});
    ASSERT_EQ(f.state(terminating), CallState::terminating);
    auto whileTerminating = f.client->hangup(terminating);
    f.flush();
    EXPECT_TRUE(whileTerminating.hasValue());
    f.push(terminating, CallSignalingState::terminated, {.endReason = CallEndReason::remoteHangup});
    auto again = f.client->hangup(terminating);
    f.flush();
    EXPECT_TRUE(again.hasValue());
    EXPECT_EQ(f.countCommands("hangupCall") + f.countCommands("cancelCall"), 0);
    EXPECT_EQ(f.failureOf(f.client->hangup(CallId(QStringLiteral("nobody")))).code(), "call.not_found");
}

TEST(RuntimeCallingClientHangup, TwiceOnAnActiveCallSendsOneByeAndBothWaitForIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("hangupCall");
    auto first = f.client->hangup(callId);
    f.flush();
    auto second = f.client->hangup(callId);
    f.flush();
    EXPECT_FALSE(first.isCompleted());
    EXPECT_FALSE(second.isCompleted());
    f.runtime.release("hangupCall");
    f.flush();
    EXPECT_TRUE(first.hasValue());
    EXPECT_TRUE(second.hasValue());
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
}

TEST(RuntimeCallingClientHangup, AFailedCommandFailsTheCallWithItsMediaClosed) {
    struct Case {
        Reach state;
        const char *command;
        const char *code;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Reach::ringing, "cancelCall", "call.cancel_failed", "Failed to cancel the outgoing call."},
             {Reach::active, "hangupCall", "call.hangup_failed", "Failed to terminate the SIP dialog."}}) {
        SCOPED_TRACE(c.command);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = reach(f, c.state);
        f.runtime.failNextWith(c.command, timeoutError(c.command));
        const CallingFailure failed = f.failureOf(f.client->hangup(callId));
        EXPECT_EQ(failed.code(), c.code);
        EXPECT_EQ(failed.message(), c.message);
        EXPECT_EQ(f.state(callId), CallState::failed);
        EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
        EXPECT_FALSE(f.media->hasMedia(callId));
        EXPECT_EQ(f.failureCodes(), QStringList({c.code}));
    }
}

TEST(RuntimeCallingClientHangup, OfARingingIncomingCallDeclinesItEvenWhileControlsAreRestricted) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.incomingCall();
    f.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
    f.flush();
    ASSERT_TRUE(f.client->snapshot().controlRestriction());
    EXPECT_EQ(f.failureOf(f.client->reject(callId)).code(),
              "calling.controls_restricted_after_signaling_loss");

    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_TRUE(hungUp.hasValue()) << CallClientFixture::outcome(hungUp);
    EXPECT_EQ(f.commands("rejectIncomingCall"), QStringList({"callId=incoming-1 rejectReason=declined"}));
    EXPECT_TRUE(
        f.diagnosticMessages(CallingDiagnosticCategory::call)
            .contains("incoming_ringtone.stop.command_started call_id=incoming-1 reason=operator_reject"));
    EXPECT_EQ(f.state(callId), CallState::terminating);
}

// --- Hold failures ---

TEST(RuntimeCallingClientHold, ARejectedReInviteReturnsTheCallToActiveWithTheMediaRestored) {
    struct Case {
        const char *name;
        std::function<void(FakeCallingRuntime &)> script;
        const char *code;
        const char *message;
    };
    const std::vector<Case> cases{
        {"calling failure",
         [](FakeCallingRuntime &runtime) {
             runtime.failNext("setCallHeld",
                              failure("call.rejected", CallingFailureKind::rejected, "Busy Here"));
         },
         "call.rejected", "Busy Here"},
        {"other error",
         [](FakeCallingRuntime &runtime) {
             runtime.failNextWith("setCallHeld",
                                  std::make_exception_ptr(StateError("Calling runtime is not running.")));
         },
         "call.hold_failed", "Failed to place the call on hold."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        c.script(f.runtime);
        const CallingFailure failed = f.failureOf(f.client->setCallHeld(callId, true));
        EXPECT_EQ(failed.code(), c.code);
        EXPECT_EQ(failed.message(), c.message);
        EXPECT_EQ(f.state(callId), CallState::active);
        EXPECT_EQ(f.media->calls().filter("Reoffer").join(u';') + u';' +
                      f.media->calls().filter("restoreHeldDirection").join(u';'),
                  "createReoffer(" + callId.value() + ", true);restoreHeldDirection(" + callId.value() +
                      ", false)");
        EXPECT_FALSE(f.media->isHeld(callId));
        const auto &command = f.runtime.lastCommand("setCallHeld");
        EXPECT_TRUE(command.values.find("held")->asBool());
        EXPECT_EQ(command.values.find("description")->find("sdp")->asString(),
                  FakeRtcMediaEngine::sdpWithDirection("sendonly"));
        EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 0);
    }
}

TEST(RuntimeCallingClientHold, ACanceledHoldFailsAsHoldCanceledWithItsMessageAndDetails) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.failNext("setCallHeld",
                       failure("call.operation_canceled", CallingFailureKind::canceled,
                               "The hold was canceled.", true, TextMap{{"stage", "reinvite"}}));
    const CallingFailure failed = f.failureOf(f.client->setCallHeld(callId, true));
    EXPECT_EQ(failed.code(), "call.hold_canceled");
    EXPECT_EQ(failed.kind(), CallingFailureKind::canceled);
    EXPECT_EQ(failed.message(), "The hold was canceled.");
    EXPECT_EQ(failed.details(), TextMap({{"stage", "reinvite"}}));
    EXPECT_FALSE(failed.recoverable());
    EXPECT_EQ(f.state(callId), CallState::active);
}

TEST(RuntimeCallingClientHold, AnUnknownOutcomeEndsTheCallAfterAByeAttemptOfAtMost35Seconds) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("setCallHeld");
    f.runtime.holdNext("hangupCall");
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::holding);

    // The worker is asked to give the hold up after 185 s and cannot settle it in 40 s more.
    f.scheduler.advance(185s);
    EXPECT_EQ(f.countCommands("cancelCallHeld"), 1);
    f.scheduler.advance(40s);
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
    EXPECT_EQ(f.state(callId), CallState::holding);
    f.scheduler.advance(35s - 1us);
    EXPECT_EQ(f.state(callId), CallState::holding);
    EXPECT_FALSE(held.isCompleted());
    f.scheduler.advance(1us);
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
    EXPECT_EQ(f.failureOf(held).code(), "call.hold_outcome_unknown");
    EXPECT_EQ(f.failureCodes(),
              QStringList({"call.inconsistent_dialog_cleanup_failed", "call.hold_outcome_unknown"}));
    EXPECT_FALSE(f.media->hasMedia(callId));
}

TEST(RuntimeCallingClientHold, AnAudioGateFailureWhileRestoringEndsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.failNext("setCallHeld", failure("call.rejected", CallingFailureKind::rejected));
    f.media->failNext("restoreHeldDirection",
                      failure("media.audio_sender_gate_restore_failed", CallingFailureKind::media));
    const CallingFailure failed = f.failureOf(f.client->setCallHeld(callId, true));
    EXPECT_EQ(failed.code(), "media.audio_sender_gate_restore_failed");
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::mediaFailure);
    EXPECT_EQ(f.call(callId).failure(), failed);
}

TEST(RuntimeCallingClientHold, AFailedReofferFailsTheHoldAndTheEnginesReportThenEndsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("hangupCall");
    f.media->failNext("createReoffer", failure("media.vexo_native_internal", CallingFailureKind::media));
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    EXPECT_EQ(f.failureOf(held).code(), "media.vexo_native_internal");
    EXPECT_EQ(f.countCommands("setCallHeld"), 0);
    EXPECT_EQ(f.countMediaCalls("restoreHeldDirection"), 0);
    // The engine's own failure event comes next and finds a call it cannot trust.
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
    f.runtime.release("hangupCall");
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::mediaFailure);
}

TEST(RuntimeCallingClientHold, AHangupWhileTheConfirmationIsAwaitedCancelsTheHoldAndFreesTheQueue) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto held = f.client->setCallHeld(callId, true);
    auto muted = f.client->setMicrophoneMuted(true);
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::holding);
    EXPECT_EQ(f.countCommands("setCallHeld"), 1);
    EXPECT_FALSE(held.isCompleted());
    EXPECT_FALSE(muted.isCompleted());

    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_TRUE(hungUp.hasValue());
    const CallingFailure failed = f.failureOf(held);
    EXPECT_EQ(failed.code(), "call.hold_canceled");
    EXPECT_EQ(failed.message(), "The call ended during hold setup.");
    EXPECT_EQ(f.state(callId), CallState::terminating);
    EXPECT_EQ(f.countMediaCalls("restoreHeldDirection"), 0);
    EXPECT_TRUE(muted.hasValue()) << CallClientFixture::outcome(muted);
}

TEST(RuntimeCallingClientHold, GuardsRefuseWhatCannotBeHeldOrResumed) {
    CallClientFixture f;
    f.startRegistered();
    const CallId active = f.activeOutgoingCall();
    EXPECT_EQ(f.failureOf(f.client->setCallHeld(active, false)).message(),
              "Call " + active.value() + " is active.");
    const CallId incoming = f.incomingCall();
    EXPECT_EQ(f.failureOf(f.client->setCallHeld(incoming, true)).code(), "call.invalid_state");
    EXPECT_EQ(f.failureOf(f.client->swapCalls(active, active)).code(), "call.swap_same_call");
    EXPECT_EQ(f.failureOf(f.client->swapCalls(active, incoming)).message(), "Call incoming-1 is incoming.");
    EXPECT_EQ(f.countCommands("setCallHeld"), 0);
}

// --- Transfer ---

TEST(RuntimeCallingClientTransfer, GuardsRefuseTheSameCallAndCallsInOtherStates) {
    CallClientFixture f;
    f.startRegistered();
    const CallId active = f.activeOutgoingCall();
    const CallId incoming = f.incomingCall();
    const CallingFailure same = f.failureOf(f.client->attendedTransfer(active, active));
    EXPECT_EQ(same.code(), "call.transfer_same_call");
    EXPECT_EQ(same.message(), "Attended transfer requires two different calls.");
    EXPECT_EQ(f.failureOf(f.client->attendedTransfer(active, incoming)).message(),
              "Call incoming-1 is incoming.");
    EXPECT_EQ(f.countCommands("attendedTransfer"), 0);
    EXPECT_EQ(f.state(active), CallState::active);
}

// --- DTMF ---

TEST(RuntimeCallingClientDtmf, SendsOneCommandPerToneInUpperCase) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto sent = f.client->sendDtmf(callId, QStringLiteral("12#a"));
    f.flush();
    EXPECT_TRUE(sent.hasValue()) << CallClientFixture::outcome(sent);
    const QString id = "callId=" + callId.value();
    EXPECT_EQ(f.commands("sendDtmf"),
              QStringList({id + " tone=1", id + " tone=2", id + " tone=#", id + " tone=A"}));
    EXPECT_EQ(f.runtime.lastCommand("sendDtmf").timeout, 120s);
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 1);
}

TEST(RuntimeCallingClientDtmf, TwoSendsOfOneCallDoNotInterleave) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("sendDtmf");
    auto first = f.client->sendDtmf(callId, QStringLiteral("12"));
    auto second = f.client->sendDtmf(callId, QStringLiteral("3"));
    f.flush();
    f.runtime.release("sendDtmf");
    f.flush();
    EXPECT_TRUE(first.hasValue());
    EXPECT_TRUE(second.hasValue());
    QStringList tones;
    for (const QString &command : f.commands("sendDtmf")) tones.append(command.section(u'=', -1));
    EXPECT_EQ(tones, QStringList({"1", "2", "3"}));
}

TEST(RuntimeCallingClientDtmf, RefusesUnsupportedTonesAtOnce) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    for (const char *tones : {"", "E", "1 2"}) {
        SCOPED_TRACE(tones);
        auto sent = f.client->sendDtmf(callId, QString::fromUtf8(tones));
        ASSERT_TRUE(sent.hasError());
        const CallingFailure refused = f.failureOf(sent);
        EXPECT_EQ(refused.code(), "call.invalid_dtmf");
        EXPECT_EQ(refused.message(), "DTMF sequence contains an unsupported tone.");
    }
    EXPECT_EQ(f.countCommands("sendDtmf"), 0);
    EXPECT_EQ(f.failureCodes(), QStringList({"call.invalid_dtmf", "call.invalid_dtmf", "call.invalid_dtmf"}));
}

TEST(RuntimeCallingClientDtmf, AFailedCommandFailsTheSendButNotTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    f.runtime.holdNext("sendDtmf");
    auto sent = f.client->sendDtmf(callId, QStringLiteral("55"));
    f.scheduler.advance(120s);
    const CallingFailure failed = f.failureOf(sent);
    EXPECT_EQ(failed.code(), "call.dtmf_failed");
    EXPECT_EQ(failed.message(), "Failed to send DTMF.");
    EXPECT_EQ(f.countCommands("sendDtmf"), 1);
    EXPECT_TRUE(f.failureEvents().empty());
    EXPECT_EQ(f.state(callId), CallState::active);
}

// --- Microphone ---

TEST(RuntimeCallingClientMicrophone, UnderPerCallTheFlagOnlyMarksNewCalls) {
    CallClientFixture f;
    f.startRegistered(f.configurationWith(MicrophoneControlPolicy::perCall));
    const CallId before = f.incomingCall(QStringLiteral("incoming-1"));
    auto muted = f.client->setMicrophoneMuted(true);
    f.flush();
    EXPECT_TRUE(muted.hasValue());
    EXPECT_FALSE(f.call(before).muted());
    EXPECT_EQ(f.countMediaCalls("setMuted"), 0);
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 0);
    const CallId after = f.incomingCall(QStringLiteral("incoming-2"));
    EXPECT_TRUE(f.call(after).muted());
    // Call media needs shared capture, so under this policy a new call goes no further than its offer.
    const CallingFailure failed =
        f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
    EXPECT_EQ(failed.code(), "media.trial_shared_capture_required");
    const CallSnapshot outgoing = *std::prev(f.client->snapshot().calls().end());
    EXPECT_TRUE(outgoing.muted());
}

TEST(RuntimeCallingClientMicrophone, UnderSharedEveryCallWithLocalAudioIsMuted) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    const CallId ringing = f.incomingCall();
    auto muted = f.client->setMicrophoneMuted(true);
    f.flush();
    EXPECT_TRUE(muted.hasValue());
    EXPECT_TRUE(f.call(callId).muted());
    EXPECT_TRUE(f.media->isMuted(callId));
    EXPECT_FALSE(f.call(ringing).muted());
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>(), 1);
}

TEST(RuntimeCallingClientMicrophone, UnderSharedAFailedMuteRollsTheOthersBack) {
    CallClientFixture f;
    f.startRegistered();
    const CallId first = f.activeOutgoingCall();
    // Connecting without media of its own: its mute fails in the engine.
    const CallId second = f.incomingCall();
    f.push(second, CallSignalingState::answering);
    ASSERT_EQ(f.state(second), CallState::connecting);

    const CallingFailure failed = f.failureOf(f.client->setMicrophoneMuted(true));
    EXPECT_EQ(failed.code(), "media.call_not_found");
    EXPECT_FALSE(f.call(first).muted());
    EXPECT_FALSE(f.media->isMuted(first));
    EXPECT_EQ(
        f.media->calls().filter("setMuted(" + first.value()).mid(1),
        QStringList({"setMuted(" + first.value() + ", true)", "setMuted(" + first.value() + ", false)"}));
    // The flag is back too: the next call starts unmuted.
    const CallId third = f.incomingCall(QStringLiteral("incoming-3"));
    EXPECT_FALSE(f.call(third).muted());
}

}  // namespace
}  // namespace vexo
