// Holds and resumes that complete through their confirmation, the operations built on them
// (coordination, swap, transfer), and remote re-INVITE offers.
//
// The fake engine fails an operation in one of two ways, named in each case: failNext fails it in
// its native step (the engine also publishes the failure as an event, handled after the
// operation's own failure), refuseNext refuses it before that step (no event).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "call_client_fixture.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallClientFixture;
using testing::EventFields;
using testing::remoteAnswer;
using testing::remoteOffer;

CallingFailure failure(const char *code, CallingFailureKind kind = CallingFailureKind::media,
                       const char *message = "refused", bool recoverable = false, TextMap details = {}) {
    return CallingFailure(QString::fromUtf8(code), kind, QString::fromUtf8(message), recoverable,
                          std::move(details));
}

SessionDescription answerWith(const char *direction) {
    return {SessionDescriptionType::answer,
            FakeRtcMediaEngine::sdpWithDirection(QString::fromLatin1(direction))};
}

// A complete remote re-INVITE offer with CSeq 7.
EventFields reinvite(bool remotelyHeld = true) {
    return {.remoteDescription = remoteOffer(), .remoteOfferCSeq = 7, .remotelyHeld = remotelyHeld};
}

QString rejection(const CallId &callId, int statusCode) {
    return QStringLiteral("callId=%1 cseq=7 reason=%2 statusCode=%3")
        .arg(callId.value(),
             statusCode == 491 ? QStringLiteral("Request Pending") : QStringLiteral("Not Acceptable Here"))
        .arg(statusCode);
}

// The remote side holds the call: its re-INVITE answered and settled.
void holdRemotely(CallClientFixture &f, const CallId &callId) {
    f.push(callId, CallSignalingState::remoteOffer, reinvite());
    f.push(callId, CallSignalingState::remoteHeld, {.statusCode = 200, .reason = QStringLiteral("OK")});
    ASSERT_TRUE(f.call(callId).remotelyHeld());
}

// --- A hold and a resume that succeed ---

TEST(RuntimeCallingClientHoldConfirmed, HoldingThenReofferThenCommandThenConfirmationAppliedThenHeld) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    const SessionDescription reoffer(
        SessionDescriptionType::offer,
        FakeRtcMediaEngine::sdpWithDirection(QStringLiteral("sendonly")) + QStringLiteral("a=mid:0\r\n"));
    f.media->respondNext("createReoffer", reoffer);
    const int completedBefore = f.countOf<CallOperationCompletedEvent>();
    auto held = f.client->setCallHeld(callId, true);
    f.flush();

    EXPECT_EQ(f.state(callId), CallState::holding);
    EXPECT_EQ(f.media->calls().filter("Reoffer"),
              QStringList({"createReoffer(" + callId.value() + ", true)"}));
    const auto &command = f.runtime.lastCommand("setCallHeld");
    EXPECT_EQ(command.values.find("callId")->asString(), callId.value());
    EXPECT_EQ(command.values.find("description")->find("sdp")->asString(), reoffer.sdp());
    EXPECT_TRUE(command.values.find("held")->asBool());
    EXPECT_FALSE(command.values.find("refresh")->asBool());
    EXPECT_EQ(command.values.find("operationDeadlineMicros")->asInt(),
              f.scheduler.now().toUtc().microsecondsSinceEpoch() + 180'000'000);
    EXPECT_FALSE(held.isCompleted());
    // The pending record turns a remote offer away while the re-INVITE is ours.
    f.push(callId, CallSignalingState::remoteOffer, reinvite());
    EXPECT_EQ(f.commands("rejectRemoteOffer"), QStringList({rejection(callId, 491)}));

    f.push(callId, CallSignalingState::held,
           {.remoteDescription = answerWith("recvonly"),
            .statusCode = 200,
            .reason = QStringLiteral("OK"),
            .remotelyHeld = false});
    EXPECT_TRUE(held.hasValue()) << CallClientFixture::outcome(held);
    EXPECT_EQ(f.media->calls().filter("applyReofferAnswer"),
              QStringList({"applyReofferAnswer(" + callId.value() + ", true)"}));
    ASSERT_TRUE(f.media->lastReofferAnswer());
    EXPECT_EQ(f.media->lastReofferAnswer()->first.sdp(), reoffer.sdp());
    EXPECT_EQ(f.media->lastReofferAnswer()->second.sdp(), answerWith("recvonly").sdp());
    EXPECT_TRUE(f.media->isHeld(callId));
    const CallSnapshot call = f.call(callId);
    EXPECT_EQ(call.state(), CallState::held);
    EXPECT_FALSE(call.remotelyHeld());
    EXPECT_EQ(call.responseCode(), 200);
    EXPECT_EQ(call.responseReason(), "OK");
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>() - completedBefore, 1);
    EXPECT_TRUE(f.failureCodes().isEmpty()) << f.failureCodes().join(u' ').toStdString();

    // The resume goes the same way and ends active; the confirmation may say the far end holds.
    auto resumed = f.client->setCallHeld(callId, false);
    f.flush();
    EXPECT_EQ(f.state(callId), CallState::resuming);
    EXPECT_FALSE(f.runtime.lastCommand("setCallHeld").values.find("held")->asBool());
    EXPECT_EQ(f.runtime.lastCommand("setCallHeld").values.find("description")->find("sdp")->asString(),
              FakeRtcMediaEngine::sdpWithDirection("sendrecv"));
    f.confirmHold(callId, false, true);
    EXPECT_TRUE(resumed.hasValue()) << CallClientFixture::outcome(resumed);
    EXPECT_EQ(f.state(callId), CallState::active);
    EXPECT_TRUE(f.call(callId).remotelyHeld());
    EXPECT_FALSE(f.media->isHeld(callId));
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>() - completedBefore, 2);
}

// --- Hold confirmations that cannot be applied ---

TEST(RuntimeCallingClientHoldConfirmation, ABadConfirmationFailsTheCallAfterAByeAttempt) {
    struct Case {
        const char *name;
        bool holdFirst;
        CallSignalingState state;
        bool withAnswer;
        const char *code;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"no pending hold", false, CallSignalingState::held, true, "call.hold_confirmation_invalid",
              "The SIP hold confirmation has no pending operation."},
             {"no answer", true, CallSignalingState::held, false, "call.hold_confirmation_invalid",
              "The SIP hold confirmation is incomplete."},
             {"wrong kind", true, CallSignalingState::resumed, true, "call.hold_confirmation_mismatch",
              "The SIP hold confirmation has the wrong state."}}) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        async::Future<void> held = async::Future<void>::completed();
        if (c.holdFirst) {
            held = f.client->setCallHeld(callId, true);
            f.flush();
        }
        EventFields fields{.statusCode = 200};
        if (c.withAnswer) fields.remoteDescription = remoteAnswer();
        f.push(callId, c.state, fields);

        EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
        const CallSnapshot call = f.call(callId);
        EXPECT_EQ(call.state(), CallState::failed);
        EXPECT_EQ(call.endReason(), CallEndReason::protocolFailure);
        ASSERT_TRUE(call.failure());
        EXPECT_EQ(call.failure()->code(), c.code);
        EXPECT_EQ(call.failure()->message(), c.message);
        EXPECT_EQ(call.failure()->kind(), CallingFailureKind::protocol);
        EXPECT_EQ(f.countMediaCalls("applyReofferAnswer"), 0);
        EXPECT_FALSE(f.media->hasMedia(callId));
        if (c.holdFirst) {
            // The failed call settles the hold still waiting for it.
            const CallingFailure holdFailure = f.failureOf(held);
            EXPECT_EQ(holdFailure.code(), "call.hold_interrupted");
            EXPECT_EQ(holdFailure.message(), "The call ended during hold setup.");
        }
    }
}

TEST(RuntimeCallingClientHoldConfirmation, AConfirmationForACallBeingEndedIsIgnored) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    f.runtime.holdNext("hangupCall");
    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_EQ(f.failureOf(held).code(), "call.hold_canceled");

    f.confirmHold(callId, true);
    EXPECT_EQ(f.state(callId), CallState::terminating);
    EXPECT_EQ(f.countMediaCalls("applyReofferAnswer"), 0);
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
    f.runtime.release("hangupCall");
    f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::localHangup});
    EXPECT_TRUE(hungUp.hasValue());
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
    EXPECT_TRUE(f.failureCodes().isEmpty()) << f.failureCodes().join(u' ').toStdString();
}

TEST(RuntimeCallingClientHoldConfirmation, AHoldOvertakenWhileItsAnswerIsAppliedEndsQuietly) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    f.media->holdNext("applyReofferAnswer");
    f.confirmHold(callId, true);
    ASSERT_TRUE(f.media->isWaiting("applyReofferAnswer"));

    // The hang-up takes the record away; the engine's check after its native step notices.
    auto hungUp = f.client->hangup(callId);
    f.flush();
    EXPECT_EQ(f.failureOf(held).code(), "call.hold_canceled");
    f.media->release("applyReofferAnswer");
    f.flush();
    EXPECT_FALSE(f.media->isHeld(callId));
    EXPECT_EQ(f.state(callId), CallState::terminating);
    EXPECT_TRUE(f.failureCodes().isEmpty()) << f.failureCodes().join(u' ').toStdString();
    EXPECT_TRUE(hungUp.hasValue());
    EXPECT_EQ(f.countCommands("hangupCall"), 1);
}

TEST(RuntimeCallingClientHoldConfirmation, ANativeFailureApplyingTheAnswerFailsTheHoldAndEndsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    // failNext: native, so the engine reports it as well; the call is gone by then.
    f.media->failNext("applyReofferAnswer", failure("media.vexo_native_internal"));
    f.confirmHold(callId, true);

    EXPECT_EQ(f.failureOf(held).code(), "media.vexo_native_internal");
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
    EXPECT_EQ(f.state(callId), CallState::failed);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::protocolFailure);
    EXPECT_EQ(f.call(callId).failure()->code(), "media.vexo_native_internal");
    EXPECT_EQ(f.failureCodes(), QStringList({"media.vexo_native_internal"}));
}

TEST(RuntimeCallingClientHoldConfirmation, StopOfRegistrationDuringAPendingHoldCancelsItAndEndsTheCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    auto stopped = f.client->stopRegistration();
    f.flush();
    EXPECT_TRUE(stopped.hasValue()) << CallClientFixture::outcome(stopped);
    const CallingFailure holdFailure = f.failureOf(held);
    EXPECT_EQ(holdFailure.code(), "call.hold_canceled");
    EXPECT_EQ(holdFailure.kind(), CallingFailureKind::canceled);
    EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
    EXPECT_EQ(f.state(callId), CallState::terminated);
    EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
    EXPECT_FALSE(f.media->hasMedia(callId));
}

// --- Operations over completed holds ---

TEST(RuntimeCallingClientCoordination, ANewCallOrAnAnswerHoldsTheActiveCallFullyFirst) {
    for (const bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "answer" : "outgoing call");
        CallClientFixture f;
        f.startRegistered();
        const CallId active = f.activeOutgoingCall();
        const CallId incoming = answering ? f.incomingCall() : CallId(QStringLiteral("unused"));
        async::Future<void> answered = async::Future<void>::completed();
        async::Future<CallId> started = async::Future<CallId>::completed(CallId(QStringLiteral("unused")));
        if (answering) {
            answered = f.client->answer(incoming);
        } else {
            started = f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions());
        }
        f.flush();
        EXPECT_EQ(f.state(active), CallState::holding);
        EXPECT_EQ(f.countMediaCalls("createOffer") + f.countMediaCalls("createAnswer"), 1);
        // The new call is made only once the hold is confirmed.
        EXPECT_EQ(f.client->snapshot().calls().size(), answering ? 2u : 1u);

        f.confirmHold(active, true);
        EXPECT_EQ(f.state(active), CallState::held);
        if (answering) {
            EXPECT_TRUE(answered.hasValue()) << CallClientFixture::outcome(answered);
            EXPECT_EQ(f.state(incoming), CallState::connecting);
            EXPECT_EQ(f.countCommands("answerIncomingCall"), 1);
        } else {
            ASSERT_TRUE(started.hasValue()) << CallClientFixture::outcome(started);
            EXPECT_EQ(f.state(started.value()), CallState::inviting);
            EXPECT_EQ(f.countCommands("startOutgoingCall"), 2);
        }
    }
}

TEST(RuntimeCallingClientCoordination, IfTheHoldFailsNoNewCallIsMade) {
    for (const bool answering : {false, true}) {
        SCOPED_TRACE(answering ? "answer" : "outgoing call");
        CallClientFixture f;
        f.startRegistered();
        const CallId active = f.activeOutgoingCall();
        const CallId incoming = answering ? f.incomingCall() : CallId(QStringLiteral("unused"));
        f.runtime.failNext("setCallHeld",
                           failure("call.rejected", CallingFailureKind::rejected, "Busy Here"));
        const CallingFailure failed =
            answering ? f.failureOf(f.client->answer(incoming))
                      : f.failureOf(f.client->startOutgoingCall(testing::bob(), OutgoingCallOptions()));
        EXPECT_EQ(failed.code(), "call.rejected");
        EXPECT_EQ(f.state(active), CallState::active);
        EXPECT_EQ(f.client->snapshot().calls().size(), answering ? 2u : 1u);
        EXPECT_EQ(f.countMediaCalls("createOffer"), 1);
        EXPECT_EQ(f.countMediaCalls("createAnswer"), 0);
        EXPECT_EQ(f.countCommands("startOutgoingCall") + f.countCommands("answerIncomingCall"), 1);
        if (answering) {
            EXPECT_EQ(f.state(incoming), CallState::incoming);
            EXPECT_TRUE(f.ringer->isRinging(incoming));
        }
    }
}

TEST(RuntimeCallingClientCoordination, ResumingWhileAnotherCallIsActiveHoldsThatOneFirst) {
    CallClientFixture f;
    f.startRegistered();
    const CallId first = f.heldOutgoingCall();
    const CallId second = f.activeOutgoingCall();
    auto resumed = f.client->setCallHeld(first, false);
    f.flush();
    EXPECT_EQ(f.state(second), CallState::holding);
    EXPECT_EQ(f.state(first), CallState::held);
    f.confirmHold(second, true);
    EXPECT_EQ(f.state(second), CallState::held);
    EXPECT_EQ(f.state(first), CallState::resuming);
    f.confirmHold(first, false);
    EXPECT_TRUE(resumed.hasValue()) << CallClientFixture::outcome(resumed);
    EXPECT_EQ(f.state(first), CallState::active);
    QStringList order;
    for (const auto &command : f.runtime.commands()) {
        if (command.type == "setCallHeld")
            order.append(command.values.find("callId")->asString() + u'=' +
                         (command.values.find("held")->asBool() ? u'1' : u'0'));
    }
    EXPECT_EQ(order, QStringList({first.value() + "=1", second.value() + "=1", first.value() + "=0"}));
}

TEST(RuntimeCallingClientSwap, HoldsTheActiveCallFullyThenResumesTheHeldOne) {
    CallClientFixture f;
    f.startRegistered();
    const CallId held = f.heldOutgoingCall();
    const CallId active = f.activeOutgoingCall();
    const int completedBefore = f.countOf<CallOperationCompletedEvent>();
    auto swapped = f.client->swapCalls(active, held);
    f.flush();
    EXPECT_EQ(f.state(active), CallState::holding);
    EXPECT_EQ(f.state(held), CallState::held);
    f.confirmHold(active, true);
    EXPECT_EQ(f.state(held), CallState::resuming);
    f.confirmHold(held, false);
    EXPECT_TRUE(swapped.hasValue()) << CallClientFixture::outcome(swapped);
    EXPECT_EQ(f.state(active), CallState::held);
    EXPECT_EQ(f.state(held), CallState::active);
    // The hold, the resume and the swap itself.
    EXPECT_EQ(f.countOf<CallOperationCompletedEvent>() - completedBefore, 3);
}

TEST(RuntimeCallingClientSwap, AFailedResumeLeavesTheFirstCallHeld) {
    CallClientFixture f;
    f.startRegistered();
    const CallId held = f.heldOutgoingCall();
    const CallId active = f.activeOutgoingCall();
    auto swapped = f.client->swapCalls(active, held);
    f.flush();
    f.runtime.failNext("setCallHeld", failure("call.rejected", CallingFailureKind::rejected, "Busy Here"));
    f.confirmHold(active, true);
    EXPECT_EQ(f.failureOf(swapped).code(), "call.rejected");
    EXPECT_EQ(f.state(active), CallState::held);
    EXPECT_EQ(f.state(held), CallState::held);
    EXPECT_TRUE(f.media->isHeld(held));
}

TEST(RuntimeCallingClientSwap, RefusesTheSameCallAndARemotelyHeldCall) {
    CallClientFixture f;
    f.startRegistered();
    const CallId held = f.heldOutgoingCall();
    holdRemotely(f, held);
    const CallId active = f.activeOutgoingCall();
    const int commandsBefore = f.countCommands("setCallHeld");
    EXPECT_EQ(f.failureOf(f.client->swapCalls(active, active)).code(), "call.swap_same_call");
    const CallingFailure remote = f.failureOf(f.client->swapCalls(active, held));
    EXPECT_EQ(remote.code(), "call.remote_hold_controlled_by_remote");
    EXPECT_EQ(remote.message(), "A remotely held call can only be resumed by the remote side.");
    EXPECT_TRUE(remote.recoverable());
    EXPECT_EQ(f.failureOf(f.client->setCallHeld(held, false)).code(),
              "call.remote_hold_controlled_by_remote");
    EXPECT_EQ(f.countCommands("setCallHeld"), commandsBefore);
    EXPECT_EQ(f.state(active), CallState::active);
}

TEST(RuntimeCallingClientTransfer, BothCallsTransferAndEndTransferred) {
    CallClientFixture f;
    f.startRegistered();
    const CallId primary = f.heldOutgoingCall();
    const CallId consultation = f.activeOutgoingCall();
    f.runtime.holdNext("attendedTransfer");
    auto transferred = f.client->attendedTransfer(consultation, primary);
    f.flush();
    EXPECT_EQ(f.state(primary), CallState::transferring);
    EXPECT_EQ(f.state(consultation), CallState::transferring);
    EXPECT_EQ(f.commands("attendedTransfer"), QStringList({"primaryCallId=" + primary.value() +
                                                           " consultationCallId=" + consultation.value()}));
    EXPECT_EQ(f.runtime.lastCommand("attendedTransfer").timeout, 180s);
    f.runtime.release("attendedTransfer");
    f.flush();
    EXPECT_TRUE(transferred.hasValue()) << CallClientFixture::outcome(transferred);
    EXPECT_EQ(f.state(primary), CallState::transferring);
    for (const CallId &callId : {primary, consultation}) {
        f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::transferred});
        EXPECT_EQ(f.state(callId), CallState::terminated);
        EXPECT_EQ(f.call(callId).endReason(), CallEndReason::transferred);
    }
}

TEST(RuntimeCallingClientTransfer, AFailedTransferPutsBothCallsBack) {
    CallClientFixture f;
    f.startRegistered();
    const CallId primary = f.heldOutgoingCall();
    const CallId consultation = f.activeOutgoingCall();
    f.runtime.failNext("attendedTransfer", failure("call.transfer_failed", CallingFailureKind::protocol,
                                                   "The transfer target refused."));
    const int failuresBefore = static_cast<int>(f.failureEvents().size());
    const CallingFailure failed = f.failureOf(f.client->attendedTransfer(consultation, primary));
    EXPECT_EQ(failed.code(), "call.transfer_failed");
    EXPECT_EQ(failed.message(), "The transfer target refused.");
    EXPECT_EQ(f.state(primary), CallState::held);
    EXPECT_EQ(f.state(consultation), CallState::active);
    EXPECT_EQ(static_cast<int>(f.failureEvents().size()), failuresBefore);
}

TEST(RuntimeCallingClientHangup, HeldResumingAndTransferringCallsEndWithOneBye) {
    enum class Reach { held, resuming, transferring };
    for (const Reach reach : {Reach::held, Reach::resuming, Reach::transferring}) {
        SCOPED_TRACE(static_cast<int>(reach));
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.heldOutgoingCall();
        async::Future<void> pending = async::Future<void>::completed();
        if (reach == Reach::resuming) {
            pending = f.client->setCallHeld(callId, false);
        } else if (reach == Reach::transferring) {
            const CallId other = f.activeOutgoingCall();
            f.runtime.holdNext("attendedTransfer");
            pending = f.client->attendedTransfer(other, callId);
        }
        f.flush();
        auto hungUp = f.client->hangup(callId);
        f.flush();
        EXPECT_TRUE(hungUp.hasValue()) << CallClientFixture::outcome(hungUp);
        EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
        EXPECT_EQ(f.state(callId), CallState::terminating);
        if (reach == Reach::resuming) {
            EXPECT_EQ(f.failureOf(pending).code(), "call.hold_canceled");
        }
        if (reach == Reach::transferring) f.runtime.release("attendedTransfer");
        f.push(callId, CallSignalingState::terminated, {.endReason = CallEndReason::localHangup});
        EXPECT_EQ(f.state(callId), CallState::terminated);
        f.flush();
        pending.ignore();
    }
}

// --- Remote re-INVITE offers ---

TEST(RuntimeCallingClientRemoteOffer, OffersThatCannotBeTakenAreTurnedDown) {
    struct Case {
        const char *name;
        std::function<void(CallClientFixture &, const CallId &)> arrange;
        EventFields event;
        QStringList rejections;  // in the form of rejection(), by status code
        QStringList failureCodes;
        CallState state;
    };
    const auto refuse = [](const char *code) {
        return [code](CallClientFixture &f, const CallId &) {
            f.media->refuseNext("answerRemoteOffer", failure(code));
        };
    };
    const auto nothing = [](CallClientFixture &, const CallId &) {};
    EventFields noOffer = reinvite();
    noOffer.remoteDescription.reset();
    EventFields noHoldFlag = reinvite();
    noHoldFlag.remotelyHeld.reset();
    EventFields noCSeq = reinvite();
    noCSeq.remoteOfferCSeq.reset();
    const std::vector<Case> cases{
        {"no offer", nothing, noOffer, {"488"}, {"call.remote_offer_invalid"}, CallState::active},
        {"no hold flag", nothing, noHoldFlag, {"488"}, {"call.remote_offer_invalid"}, CallState::active},
        {"no CSeq: nothing to answer", nothing, noCSeq, {}, {"call.remote_offer_invalid"}, CallState::active},
        {"during our hold",
         [](CallClientFixture &f, const CallId &callId) {
             f.runtime.holdNext("setCallHeld");
             f.client->setCallHeld(callId, true).ignore();
             f.flush();
         },
         reinvite(),
         {"491"},
         {},
         CallState::holding},
        {"during our resume",
         [](CallClientFixture &f, const CallId &callId) {
             f.holdFully(callId, true);
             f.runtime.holdNext("setCallHeld");
             f.client->setCallHeld(callId, false).ignore();
             f.flush();
         },
         reinvite(),
         {"491"},
         {},
         CallState::resuming},
        {"offer collision (refused)",
         refuse("media.offer_collision"),
         reinvite(),
         {"491"},
         {"media.offer_collision"},
         CallState::active},
        {"invalid SDP (refused)",
         refuse("media.vexo_native_invalid_sdp"),
         reinvite(),
         {"488"},
         {"media.vexo_native_invalid_sdp"},
         CallState::active},
        {"rejection fails",
         [](CallClientFixture &f, const CallId &) {
             f.media->refuseNext("answerRemoteOffer", failure("media.vexo_native_invalid_sdp"));
             f.runtime.failNext("rejectRemoteOffer", failure("call.not_found", CallingFailureKind::notFound));
         },
         reinvite(),
         {"488"},
         {"call.remote_offer_reject_failed", "media.vexo_native_invalid_sdp"},
         CallState::active},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        c.arrange(f, callId);
        f.push(callId, CallSignalingState::remoteOffer, c.event);
        QStringList expected;
        for (const QString &code : c.rejections) expected.append(rejection(callId, code.toInt()));
        EXPECT_EQ(f.commands("rejectRemoteOffer"), expected);
        if (!expected.isEmpty()) {
            EXPECT_EQ(f.runtime.lastCommand("rejectRemoteOffer").timeout, 5s);
        }
        EXPECT_EQ(f.countCommands("answerRemoteOffer"), 0);
        EXPECT_EQ(f.failureCodes(), c.failureCodes);
        for (const CallingFailureEvent &event : f.failureEvents()) EXPECT_EQ(event.callId, callId);
        EXPECT_EQ(f.state(callId), c.state);
        EXPECT_EQ(f.countCommands("hangupCall"), 0);
        if (c.name == std::string_view("no offer")) {
            const CallingFailure invalid = f.failureEvents().front().failure;
            EXPECT_EQ(invalid.message(), "Remote re-INVITE signaling data is incomplete.");
            EXPECT_EQ(invalid.kind(), CallingFailureKind::protocol);
            EXPECT_TRUE(invalid.recoverable());
        }
        if (c.name == std::string_view("rejection fails")) {
            const CallingFailure rejectFailed = f.failureEvents().front().failure;
            EXPECT_EQ(rejectFailed.message(), "Failed to reject the remote SDP offer.");
            EXPECT_TRUE(rejectFailed.details().contains("error"));
        }
        // Nothing is left pending: a hold of the call is not refused for a remote offer.
        if (c.state == CallState::active) {
            f.holdFully(callId, true);
            EXPECT_EQ(f.state(callId), CallState::held);
        } else {
            // Our own re-INVITE goes on to its end.
            const bool holding = c.state == CallState::holding;
            f.runtime.release("setCallHeld");
            f.flush();
            f.confirmHold(callId, holding);
            EXPECT_EQ(f.state(callId), holding ? CallState::held : CallState::active);
        }
    }
}

TEST(RuntimeCallingClientRemoteOffer, AFailureThatEndsTheCall) {
    struct Case {
        const char *name;
        std::function<void(CallClientFixture &)> arrange;
        bool remotelyHeld;
        int rejection;
        const char *callFailure;
        CallEndReason endReason;
        QStringList failureCodes;
    };
    const std::vector<Case> cases{
        {"rollback failed (refused)",
         [](CallClientFixture &f) {
             f.media->refuseNext("answerRemoteOffer", failure("media.remote_sdp_rollback_failed"));
         },
         false,
         488,
         "media.remote_sdp_rollback_failed",
         CallEndReason::mediaFailure,
         {"media.remote_sdp_rollback_failed"}},
        {"native failure, recoverable, not remotely held",
         [](CallClientFixture &f) {
             f.media->failNext("answerRemoteOffer", failure("media.vexo_native_invalid_sdp",
                                                            CallingFailureKind::media, "bad", true));
         },
         false,
         488,
         "media.vexo_native_invalid_sdp",
         CallEndReason::mediaFailure,
         {"media.vexo_native_invalid_sdp", "media.vexo_native_invalid_sdp"}},
        {"answer not sent",
         [](CallClientFixture &f) {
             f.runtime.failNextWith(
                 "answerRemoteOffer",
                 std::make_exception_ptr(TimeoutError("Runtime command answerRemoteOffer timed out.", 5s)));
         },
         false,
         488,
         "call.remote_offer_answer_failed",
         CallEndReason::protocolFailure,
         {"call.remote_offer_answer_failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        c.arrange(f);
        f.push(callId, CallSignalingState::remoteOffer, reinvite(c.remotelyHeld));
        EXPECT_EQ(f.commands("rejectRemoteOffer"), QStringList({rejection(callId, c.rejection)}));
        EXPECT_EQ(f.commands("hangupCall"), QStringList({"callId=" + callId.value()}));
        const CallSnapshot call = f.call(callId);
        EXPECT_EQ(call.state(), CallState::failed);
        EXPECT_EQ(call.endReason(), c.endReason);
        EXPECT_EQ(call.failure()->code(), c.callFailure);
        EXPECT_EQ(f.failureCodes(), c.failureCodes);
        EXPECT_FALSE(f.media->hasMedia(callId));
        if (c.callFailure == std::string_view("call.remote_offer_answer_failed")) {
            EXPECT_EQ(call.failure()->message(), "Failed to send the committed remote re-INVITE answer.");
            EXPECT_EQ(call.failure()->kind(), CallingFailureKind::protocol);
            EXPECT_EQ(f.countCommands("answerRemoteOffer"), 1);
        }
    }
}

TEST(RuntimeCallingClientRemoteOffer, ANativeRecoverableFailureOnARemotelyHeldCallIsTolerated) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    holdRemotely(f, callId);
    // failNext: native, so after the operation's own failure the engine's report comes too.
    f.media->failNext("answerRemoteOffer",
                      failure("media.vexo_native_invalid_sdp", CallingFailureKind::media, "bad", true));
    f.push(callId, CallSignalingState::remoteOffer, reinvite(false));
    EXPECT_EQ(f.commands("rejectRemoteOffer"), QStringList({rejection(callId, 488)}));
    EXPECT_EQ(f.failureCodes(),
              QStringList({"media.vexo_native_invalid_sdp", "media.vexo_native_invalid_sdp"}));
    EXPECT_TRUE(f.failureEvents().front().failure.details().isEmpty());
    EXPECT_EQ(
        f.failureEvents().back().failure.details(),
        TextMap({{"remoteHold", "true"}, {"remoteOfferPending", "false"}, {"iceRecoveryPending", "false"}}));
    EXPECT_EQ(f.state(callId), CallState::active);
    EXPECT_EQ(f.countCommands("hangupCall"), 0);
}

TEST(RuntimeCallingClientRemoteOffer, AnAnsweredOfferStaysPendingUntilTheWorkerSettlesIt) {
    CallClientFixture f;
    f.startRegistered();
    const CallId callId = f.activeOutgoingCall();
    const SessionDescription answer = answerWith("recvonly");
    f.media->respondNext("answerRemoteOffer", answer);
    f.push(callId, CallSignalingState::remoteOffer, reinvite());
    EXPECT_EQ(f.media->calls().filter("answerRemoteOffer"),
              QStringList({"answerRemoteOffer(" + callId.value() + ")"}));
    const auto &command = f.runtime.lastCommand("answerRemoteOffer");
    EXPECT_EQ(command.values.find("callId")->asString(), callId.value());
    EXPECT_EQ(command.values.find("cseq")->asInt(), 7);
    EXPECT_EQ(command.values.find("description")->find("sdp")->asString(), answer.sdp());
    EXPECT_EQ(command.timeout, 5s);
    EXPECT_EQ(f.countCommands("rejectRemoteOffer"), 0);
    EXPECT_FALSE(f.call(callId).remotelyHeld());

    // Meanwhile our own hold is refused and a recoverable media failure is borne.
    const CallingFailure refused = f.failureOf(f.client->setCallHeld(callId, true));
    EXPECT_EQ(refused.code(), "call.remote_offer_pending");
    EXPECT_EQ(refused.message(), "A remote SDP offer is already being negotiated.");
    EXPECT_FALSE(refused.recoverable());
    f.media->emitEvent(RtcMediaFailureEvent{{f.scheduler.now(), callId},
                                            failure("media.ice_disconnected", CallingFailureKind::media,
                                                    "ICE disconnected.", true, TextMap{{"stage", "ice"}})});
    f.flush();
    const CallingFailure tolerated = f.failureEvents().back().failure;
    EXPECT_EQ(tolerated.code(), "media.ice_disconnected");
    EXPECT_EQ(tolerated.message(), "ICE disconnected.");
    EXPECT_TRUE(tolerated.recoverable());
    EXPECT_EQ(tolerated.details(), TextMap({{"stage", "ice"},
                                            {"remoteHold", "false"},
                                            {"remoteOfferPending", "true"},
                                            {"iceRecoveryPending", "false"}}));
    EXPECT_EQ(f.state(callId), CallState::active);

    f.push(callId, CallSignalingState::remoteHeld, {.statusCode = 200, .reason = QStringLiteral("OK")});
    EXPECT_TRUE(f.call(callId).remotelyHeld());
    EXPECT_EQ(f.call(callId).responseCode(), 200);
    EXPECT_EQ(f.call(callId).responseReason(), "OK");
    EXPECT_EQ(f.state(callId), CallState::active);

    // Settled: a hold goes out again, and its confirmation carries the far end's hold on.
    auto held = f.client->setCallHeld(callId, true);
    f.flush();
    f.confirmHold(callId, true, true);
    EXPECT_TRUE(held.hasValue()) << CallClientFixture::outcome(held);
    EXPECT_EQ(f.state(callId), CallState::held);
    EXPECT_TRUE(f.call(callId).remotelyHeld());
    f.push(callId, CallSignalingState::remoteOffer, reinvite(false));
    f.push(callId, CallSignalingState::remoteResumed, {.statusCode = 200, .reason = QStringLiteral("OK")});
    EXPECT_FALSE(f.call(callId).remotelyHeld());
    EXPECT_EQ(f.state(callId), CallState::held);
    EXPECT_EQ(f.countCommands("answerRemoteOffer"), 2);
}

TEST(RuntimeCallingClientRemoteOffer, AFailedReInviteIsReportedAndEndsThePendingOffer) {
    struct Case {
        const char *name;
        EventFields event;
        CallingFailure expected;
        bool remotelyHeld;
    };
    const CallingFailure own = failure("call.reinvite_timeout", CallingFailureKind::timeout, "No ACK.");
    const std::vector<Case> cases{
        {"its own failure", {.failure = own}, own, false},
        {"with a reason",
         {.reason = QStringLiteral("Server Internal Error"), .remotelyHeld = true},
         failure("call.remote_reinvite_failed", CallingFailureKind::protocol, "Server Internal Error", true),
         true},
        {"nothing given",
         {},
         failure("call.remote_reinvite_failed", CallingFailureKind::protocol, "Remote re-INVITE failed.",
                 true),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        f.push(callId, CallSignalingState::remoteOffer, reinvite());
        f.push(callId, CallSignalingState::remoteOfferFailed, c.event);
        ASSERT_EQ(f.failureEvents().size(), 1u);
        const CallingFailure reported = f.failureEvents().front().failure;
        EXPECT_EQ(reported.code(), c.expected.code());
        EXPECT_EQ(reported.kind(), c.expected.kind());
        EXPECT_EQ(reported.message(), c.expected.message());
        EXPECT_EQ(reported.recoverable(), c.expected.recoverable());
        EXPECT_EQ(f.failureEvents().front().callId, callId);
        EXPECT_EQ(f.call(callId).remotelyHeld(), c.remotelyHeld);
        EXPECT_EQ(f.state(callId), CallState::active);
        // The offer is no longer pending.
        f.holdFully(callId, true);
        EXPECT_EQ(f.state(callId), CallState::held);
    }
}

// --- Media failures ---

TEST(RuntimeCallingClientMediaFailure, ARecoverableFailureIsBorneOnlyOnARemotelyHeldCall) {
    for (const bool remotelyHeld : {true, false}) {
        SCOPED_TRACE(remotelyHeld);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        if (remotelyHeld) holdRemotely(f, callId);
        f.media->emitEvent(RtcMediaFailureEvent{
            {f.scheduler.now(), callId},
            failure("media.ice_disconnected", CallingFailureKind::media, "ICE disconnected.", true)});
        f.flush();
        if (remotelyHeld) {
            EXPECT_EQ(f.state(callId), CallState::active);
            EXPECT_EQ(f.failureEvents().back().failure.details(), TextMap({{"remoteHold", "true"},
                                                                           {"remoteOfferPending", "false"},
                                                                           {"iceRecoveryPending", "false"}}));
            EXPECT_EQ(f.countCommands("hangupCall"), 0);
        } else {
            EXPECT_EQ(f.state(callId), CallState::failed);
            EXPECT_EQ(f.call(callId).endReason(), CallEndReason::mediaFailure);
            EXPECT_EQ(f.countCommands("hangupCall"), 1);
        }
    }
}

}  // namespace
}  // namespace vexo
