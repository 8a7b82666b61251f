#include "vexo_calling_integration/controller/vexo_calling_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

CallingFailure refusal(const QString &code) {
    return CallingFailure(code, CallingFailureKind::rejected, QStringLiteral("Refused by the test."), true);
}

class VexoCallingControllerTest : public ::testing::Test {
protected:
    VexoCallingControllerTest() { h.startRegistered(); }

    // The held calls of the runtime as "callId held=…".
    QStringList holds() const {
        QStringList found;
        for (const FakeCallingRuntime::Command &command : h.runtime.commands()) {
            if (command.type != QStringLiteral("setCallHeld")) continue;
            for (const auto &[key, value] : command.values) {
                if (key == QStringLiteral("callId")) found.append(value.asString());
                if (key == QStringLiteral("held")) found.last() += value.asBool() ? " held" : " resumed";
            }
        }
        return found;
    }

    CallingControllerHarness h;
};

TEST_F(VexoCallingControllerTest, AControllerOverACallThatAlreadyRingsHasItsContextAndCardAndEmitsNothing) {
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q1")});
    h.directory.hold();
    auto &controller = h.makeController();
    h.flush();
    ASSERT_TRUE(controller.callContexts().contains(callId));
    EXPECT_EQ(controller.callContexts().at(callId).queueId(), QStringLiteral("q1"));
    EXPECT_EQ(controller.callContexts().at(callId).purpose(), VexoCallPurpose::queue);
    ASSERT_NE(h.card(callId), nullptr);
    EXPECT_EQ(h.card(callId)->state, CallState::incoming);
    EXPECT_THAT(h.states, IsEmpty());
    EXPECT_THAT(h.issues, IsEmpty());
    EXPECT_THAT(h.events, IsEmpty());
}

TEST_F(VexoCallingControllerTest, ARegistrationFailureIsOneIssueUntilItsMessageChanges) {
    h.makeController();
    const auto failed = [this](const char *message) {
        h.runtime.pushRegistrationState(
            RegistrationState::failed,
            CallingFailure(QStringLiteral("registration.failed"), CallingFailureKind::registration, message));
        h.flush();
    };
    failed("Registrar unreachable.");
    failed("Registrar unreachable.");
    ASSERT_THAT(h.issues, SizeIs(1));
    EXPECT_EQ(h.issues.front().source, VexoCallingIssueSource::registration);
    failed("Registrar refused.");
    ASSERT_THAT(h.issues, SizeIs(2));
    EXPECT_EQ(h.issues.back().failure.message(), QStringLiteral("Registrar refused."));
}

TEST_F(VexoCallingControllerTest, AMicrophoneLevelMovesTheMeterWithoutAViewState) {
    auto &controller = h.makeController();
    const CallId callId = h.activeOutgoingCall(QStringLiteral("2001"));
    h.scheduler.runUntilIdle();
    const auto published = h.states.size();
    h.media->emitEvent(RtcMicrophoneLevelChangedEvent{{h.scheduler.now(), callId}, 0.5});
    h.scheduler.runUntilIdle();
    EXPECT_GT(controller.microphoneLevel(), 0.0);
    EXPECT_EQ(h.states.size(), published);
}

TEST_F(VexoCallingControllerTest, AnIncomingCallAskingForAnAnswerAfterTwoSecondsIsAnsweredThenAndSelected) {
    h.makeController();
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.answerAfter = 2});
    h.scheduler.advance(1999ms);
    EXPECT_THAT(h.commands(QStringLiteral("answerIncomingCall")), IsEmpty());
    h.scheduler.advance(1ms);
    EXPECT_THAT(h.commands(QStringLiteral("answerIncomingCall")), SizeIs(1));
    EXPECT_EQ(h.controller().viewState().selectedCallId, callId);
    EXPECT_THAT(h.issues, IsEmpty());
}

TEST_F(VexoCallingControllerTest, ACallerWhoCancelsBeforeTheDelayIsNeitherAnsweredNorAnIssue) {
    h.makeController();
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.answerAfter = 2});
    h.scheduler.advance(1s);
    h.callerCancels(callId);
    h.scheduler.advance(5s);
    EXPECT_THAT(h.commands(QStringLiteral("answerIncomingCall")), IsEmpty());
    EXPECT_THAT(h.issues, IsEmpty());
}

TEST_F(VexoCallingControllerTest, AFailedAutomaticAnswerIsAnIssueOfTheCall) {
    h.makeController();
    h.runtime.failNext(QStringLiteral("answerIncomingCall"), refusal(QStringLiteral("call.answer_failed")));
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.answerAfter = 1});
    h.scheduler.advance(1s);
    h.scheduler.advance(10s);
    EXPECT_THAT(h.commands(QStringLiteral("answerIncomingCall")), SizeIs(1));
    const auto integration =
        std::count_if(h.issues.begin(), h.issues.end(), [&](const VexoCallingIssue &issue) {
            return issue.source == VexoCallingIssueSource::integration && issue.callId == callId &&
                   issue.failure.code() == QStringLiteral("call.answer_failed");
        });
    EXPECT_EQ(integration, 1);
}

TEST(VexoCallEnrichmentKey, ListsWhatTheDirectoryIsAskedAbout) {
    struct Case {
        const char *name;
        VexoPartyReference party;
        std::optional<QString> queueId;
        std::optional<QString> key;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"nothing known", {.kind = VexoPartyKind::external}, std::nullopt, std::nullopt},
             {"blanks only",
              {.kind = VexoPartyKind::user, .id = " ", .phone = ""},
              QStringLiteral(" "),
              std::nullopt},
             {"id hides phone and sip id",
              {.kind = VexoPartyKind::user, .id = " U1 ", .phone = "2001", .sipId = "sip:a@b"},
              std::nullopt,
              QStringLiteral("user|u1||||||")},
             {"phone and sip id without id",
              {.kind = VexoPartyKind::external, .phone = " 2001 ", .sipId = "SIP:A@B"},
              QStringLiteral(" Q7 "),
              QStringLiteral("external||2001|sip:a@b||q7||||")},
         }) {
        SCOPED_TRACE(c.name);
        const VexoCallContext context(
            {.callId = CallId(QStringLiteral("c")), .initialParty = c.party, .queueId = c.queueId});
        EXPECT_EQ(vexoCallEnrichmentKey(context), c.key);
    }
}

TEST_F(VexoCallingControllerTest, HeadersThatChangeTheQueueDuringAnEnrichmentKeepTheOldQueueOutAndAskAgain) {
    h.directory.queues = {{.queueId = "q1", .name = "Old queue"}, {.queueId = "q2", .name = "New queue"}};
    h.makeController();
    h.directory.hold();
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q1")});
    h.changeHeaders(callId, {.queueId = QStringLiteral("q2")});
    for (int round = 0; round < 4 && h.directory.heldCount() > 0; ++round) {
        h.directory.release();
        h.directory.hold();
        h.scheduler.runUntilIdle();
        ASSERT_NE(h.card(callId), nullptr);
        EXPECT_NE(h.card(callId)->displayInfo.queueName, QStringLiteral("Old queue"));
    }
    h.directory.release();
    h.scheduler.runUntilIdle();
    QStringList asked;
    for (const auto &lookup : h.directory.queueLookups) asked.append(lookup.id.value_or(QString()));
    EXPECT_THAT(asked, ElementsAre("q1", "q2"));
    EXPECT_EQ(h.card(callId)->displayInfo.queueName, QStringLiteral("New queue"));
}

TEST_F(VexoCallingControllerTest, ADirectoryThatFailsIsAnIssueForTheCallAndTheCardKeepsItsData) {
    h.directory.failWith(std::make_exception_ptr(StateError(QStringLiteral("directory down"))));
    h.makeController();
    const CallId callId = h.incomingCall(QStringLiteral("c1"), {}, QStringLiteral("sip:2002@pbx.example"));
    h.scheduler.runUntilIdle();
    ASSERT_FALSE(h.issues.empty());
    const VexoCallingIssue &issue = h.issues.front();
    EXPECT_EQ(issue.failure.code(), QStringLiteral("integration.directory_resolution_failed"));
    EXPECT_EQ(issue.failure.message(),
              QStringLiteral("Directory data could not be resolved for a call party."));
    EXPECT_EQ(issue.failure.kind(), CallingFailureKind::internal);
    EXPECT_TRUE(issue.failure.recoverable());
    EXPECT_EQ(issue.callId, callId);
    EXPECT_TRUE(
        issue.failure.details().value(QStringLiteral("error")).contains(QStringLiteral("directory down")));
    ASSERT_NE(h.card(callId), nullptr);
    EXPECT_EQ(h.card(callId)->displayInfo.phone, QStringLiteral("2002"));
}

TEST_F(VexoCallingControllerTest, HoldToggleHoldsAnActiveCallAndIgnoresASecondToggleWhileTheFirstWaits) {
    auto &controller = h.makeController();
    const CallId callId = h.activeOutgoingCall(QStringLiteral("2001"));
    h.runtime.holdNext(QStringLiteral("setCallHeld"));
    // Pressed twice before the client has even begun: the call still reads active to the second.
    auto first = controller.toggleHold(callId);
    auto second = controller.toggleHold(callId);
    h.flush();
    EXPECT_TRUE(second.hasValue());
    EXPECT_THAT(holds(), ElementsAre(callId.value() + " held"));
    h.runtime.release(QStringLiteral("setCallHeld"));
    h.confirmHold(callId, true);
    EXPECT_TRUE(first.hasValue()) << CallingControllerHarness::outcome(first);
    EXPECT_EQ(h.state(callId), CallState::held);
    // The mark is gone with the first toggle: the next one resumes.
    auto third = controller.toggleHold(callId);
    h.flush();
    h.confirmHold(callId, false);
    EXPECT_TRUE(third.hasValue()) << CallingControllerHarness::outcome(third);
    EXPECT_EQ(h.state(callId), CallState::active);
}

TEST_F(VexoCallingControllerTest, ResumingAHeldCallBesideAnActiveOneSwapsThem) {
    auto &controller = h.makeController();
    const CallId held = h.heldCall(QStringLiteral("2001"));
    const CallId active = h.activeOutgoingCall(QStringLiteral("2002"));
    ASSERT_EQ(h.state(held), CallState::held);
    const auto before = holds().size();
    auto toggling = controller.toggleHold(held);
    h.flush();
    h.confirmPendingHolds();
    h.confirmPendingHolds();
    EXPECT_TRUE(toggling.hasValue()) << CallingControllerHarness::outcome(toggling);
    EXPECT_THAT(holds().mid(before), ElementsAre(active.value() + " held", held.value() + " resumed"));
    EXPECT_EQ(h.state(held), CallState::active);
    EXPECT_EQ(h.state(active), CallState::held);
    EXPECT_EQ(controller.viewState().selectedCallId, held);
}

TEST_F(VexoCallingControllerTest, NoCallIsResumedWhileAnotherOneIsResuming) {
    auto &controller = h.makeController();
    const CallId first = h.heldCall(QStringLiteral("2001"));
    const CallId second = h.heldCall(QStringLiteral("2002"));
    ASSERT_EQ(h.state(first), CallState::held);
    auto resuming = h.client->setCallHeld(second, false);
    h.flush();
    ASSERT_EQ(h.state(second), CallState::resuming);
    const auto before = holds().size();
    auto toggling = controller.toggleHold(first);
    h.flush();
    EXPECT_TRUE(toggling.hasValue()) << CallingControllerHarness::outcome(toggling);
    EXPECT_EQ(holds().size(), before);
    h.confirmHold(second, false);
}

TEST_F(VexoCallingControllerTest, AToggleOnACallTheFarEndHoldsFailsRaisesTheIssueAndSelectsTheCall) {
    auto &controller = h.makeController();
    const CallId first = h.activeOutgoingCall(QStringLiteral("2001"));
    const CallId callId = h.activeIncomingCall(QStringLiteral("c2"));
    controller.selectCall(first);
    h.farEndHolds(callId, true);
    ASSERT_TRUE(h.call(callId)->remotelyHeld());
    auto toggling = controller.toggleHold(callId);
    h.flush();
    EXPECT_EQ(CallingControllerHarness::failureOf(toggling).code(),
              QStringLiteral("call.remote_hold_controlled_by_remote"));
    EXPECT_EQ(controller.viewState().selectedCallId, callId);
    ASSERT_FALSE(h.issues.empty());
    EXPECT_EQ(h.issues.back().failure.message(),
              QStringLiteral("A remotely held call can only be resumed by the remote side."));
    EXPECT_EQ(h.issues.back().failure.kind(), CallingFailureKind::invalidState);
}

TEST_F(VexoCallingControllerTest, StartOutgoingCallShowsTheIntentsDataBeforeAnyDirectoryAnswer) {
    auto &controller = h.makeController();
    h.directory.hold();
    auto starting = controller.startOutgoingCall(VexoOutgoingCallIntent(
        QStringLiteral("2001"), {.displayInfo = {.displayName = QStringLiteral("Anna Petrova")}}));
    h.flush();
    ASSERT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
    ASSERT_NE(h.card(starting.value()), nullptr);
    EXPECT_EQ(h.card(starting.value())->displayInfo.displayName, QStringLiteral("Anna Petrova"));
    EXPECT_EQ(controller.viewState().selectedCallId, starting.value());
    h.directory.release();
}

TEST_F(VexoCallingControllerTest, ASupervisorSpyPlanStartsAListenInCall) {
    auto &controller = h.makeController();
    auto starting = controller.startSupervisorSpy(VexoSupervisorSpyPlanner::plan(
        {.displayName = QStringLiteral("Anna"), .userId = QStringLiteral("42")}));
    h.scheduler.runUntilIdle();
    ASSERT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
    const auto *card = h.card(starting.value());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->address.contains(QStringLiteral("user_spy#42"))) << card->address.toStdString();
    EXPECT_EQ(card->purpose, VexoCallPurpose::supervisorSpy);
}

TEST_F(VexoCallingControllerTest, AFailedAnswerLeavesTheSelection) {
    auto &controller = h.makeController();
    const CallId first = h.activeOutgoingCall(QStringLiteral("2001"));
    const CallId ringing = h.incomingCall(QStringLiteral("c2"));
    h.runtime.failNext(QStringLiteral("answerIncomingCall"), refusal(QStringLiteral("call.answer_failed")));
    auto answering = controller.answerIncomingCall(ringing);
    h.flush();
    h.confirmPendingHolds();
    h.flush();
    EXPECT_EQ(CallingControllerHarness::failureOf(answering).code(), QStringLiteral("call.answer_failed"));
    EXPECT_EQ(controller.viewState().selectedCallId, first);
}

TEST_F(VexoCallingControllerTest, AFailingMuteLeavesTheFlagAndTheViewState) {
    auto &controller = h.makeController();
    h.activeOutgoingCall(QStringLiteral("2001"));
    h.scheduler.runUntilIdle();
    const VexoCallingViewState before = controller.viewState();
    h.media->refuseNext(QStringLiteral("setMuted"), refusal(QStringLiteral("media.mute_failed")));
    auto muting = controller.toggleMicrophoneMuted();
    h.scheduler.runUntilIdle();
    ASSERT_EQ(CallingControllerHarness::failureOf(muting).code(), QStringLiteral("media.mute_failed"));
    EXPECT_FALSE(controller.viewState().actions.microphoneMuted);
    EXPECT_EQ(controller.viewState().calls, before.calls);
    // And a mute that succeeds shows.
    auto again = controller.toggleMicrophoneMuted();
    h.scheduler.runUntilIdle();
    ASSERT_TRUE(again.hasValue()) << CallingControllerHarness::outcome(again);
    EXPECT_TRUE(controller.viewState().actions.microphoneMuted);
}

TEST_F(VexoCallingControllerTest, TwoHeldCallsBesideAnActiveOneAreNoTransfer) {
    auto &controller = h.makeController();
    h.heldCall(QStringLiteral("2001"));
    h.heldCall(QStringLiteral("2002"));
    h.activeOutgoingCall(QStringLiteral("2003"));
    auto transferring = controller.transferHeldAndActiveCalls();
    h.flush();
    EXPECT_TRUE(transferring.hasValue()) << CallingControllerHarness::outcome(transferring);
    EXPECT_THAT(h.commands(QStringLiteral("attendedTransfer")), IsEmpty());
}

TEST_F(VexoCallingControllerTest, TheHeldCallIsTransferredToTheActiveOne) {
    auto &controller = h.makeController();
    const CallId primary = h.heldCall(QStringLiteral("2001"));
    const CallId consultation = h.activeOutgoingCall(QStringLiteral("2002"));
    auto transferring = controller.transferHeldAndActiveCalls();
    h.flush();
    EXPECT_THAT(
        h.commands(QStringLiteral("attendedTransfer")),
        ElementsAre("primaryCallId=" + primary.value() + " consultationCallId=" + consultation.value()));
}

TEST(VexoCallingControllerTransfer, ATransferTheFarEndRefusedFailsAsSuchAndOtherFailuresKeepTheirCode) {
    const struct {
        const char *name;
        CallingFailure failure;
        const char *code;
    } cases[] = {
        {"the REFER refused",
         CallingFailure(QStringLiteral("call.rejected"), CallingFailureKind::rejected,
                        QStringLiteral("REFER was rejected with 603 Decline."), true,
                        {{QStringLiteral("statusCode"), QStringLiteral("603")}}),
         "call.transfer_rejected"},
        {"the call to the consultation refused",
         CallingFailure(QStringLiteral("call.rejected"), CallingFailureKind::rejected,
                        QStringLiteral("Attended transfer failed with SIP status 486."), true,
                        {{QStringLiteral("statusCode"), QStringLiteral("486")}}),
         "call.transfer_rejected"},
        {"no NOTIFY in time",
         CallingFailure(QStringLiteral("call.timeout"), CallingFailureKind::timeout,
                        QStringLiteral("Attended transfer NOTIFY timed out after 0:00:32.000000."), true),
         "call.timeout"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CallingControllerHarness h;
        h.startRegistered();
        auto &controller = h.makeController();
        h.heldCall(QStringLiteral("2001"));
        h.activeOutgoingCall(QStringLiteral("2002"));
        h.runtime.failNext(QStringLiteral("attendedTransfer"), c.failure);
        auto transferring = controller.transferHeldAndActiveCalls();
        h.flush();
        const CallingFailure failed = CallingControllerHarness::failureOf(transferring);
        EXPECT_EQ(failed.code(), QString::fromLatin1(c.code));
        EXPECT_EQ(failed.kind(), c.failure.kind());
        EXPECT_EQ(failed.message(), c.failure.message());
        EXPECT_EQ(failed.details(), c.failure.details());
    }
}

TEST_F(VexoCallingControllerTest, HangupActiveCallEndsTheOnlyActiveCallAndLeavesTheHeldOne) {
    auto &controller = h.makeController();
    const CallId held = h.heldCall(QStringLiteral("2001"));
    const CallId active = h.activeOutgoingCall(QStringLiteral("2002"));
    auto hangingUp = controller.hangupActiveCall();
    h.flush();
    EXPECT_THAT(h.commands(QStringLiteral("hangupCall")), ElementsAre("callId=" + active.value()));
    EXPECT_EQ(h.state(held), CallState::held);
}

TEST_F(VexoCallingControllerTest, BlockingIncomingCallsTurnsThemAwayAsBusyBesideAnyLiveCall) {
    auto &controller = h.makeController();
    auto blocking = controller.setIncomingCallsBlocked(true);
    h.scheduler.runUntilIdle();
    ASSERT_TRUE(blocking.hasValue()) << CallingControllerHarness::outcome(blocking);
    EXPECT_EQ(h.lastAdmissionPolicy(),
              IncomingCallAdmissionPolicy(false, IncomingCallRejectionReason::busy, 1, true));
    auto admitting = controller.setIncomingCallsBlocked(false);
    h.scheduler.runUntilIdle();
    EXPECT_EQ(
        h.lastAdmissionPolicy(),
        IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::temporarilyUnavailable, 1, true));
}

TEST_F(VexoCallingControllerTest, AfterDisposeEventsTimersAndFinishedEnrichmentsChangeNothing) {
    h.directory.users = {{.userId = "u1", .displayName = "Anna", .phone = "2002"}};
    auto &controller = h.makeController();
    h.directory.hold();
    const CallId callId =
        h.incomingCall(QStringLiteral("c1"), {.answerAfter = 2}, QStringLiteral("sip:2002@pbx.example"));
    h.flush();
    const auto published = h.states.size();
    const VexoCallingViewState before = controller.viewState();
    auto disposing = controller.dispose();
    h.directory.release();
    h.callerCancels(callId);
    h.scheduler.advance(5s);
    h.scheduler.runUntilIdle();
    EXPECT_TRUE(disposing.hasValue());
    EXPECT_THAT(h.commands(QStringLiteral("answerIncomingCall")), IsEmpty());
    EXPECT_EQ(h.states.size(), published);
    EXPECT_THAT(h.events, IsEmpty());
    EXPECT_EQ(controller.viewState(), before);
    EXPECT_EQ(controller.callContexts().at(callId).displayInfo().displayName, std::nullopt);
}

}  // namespace
}  // namespace vexo
