#include "client_operator/status/client_operator_call_workflow.h"

#include <gtest/gtest.h>

#include "client_operator/testing/fake_operator_status_repository.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Operation = FakeOperatorStatusRepository::Operation;
using Mode = ClientOperatorCallAreaMode;
using testing::CallingControllerHarness;

class CallWorkflow : public ::testing::Test {
protected:
    CallWorkflow() : repository(std::make_shared<FakeOperatorStatusRepository>()), status(h.scheduler, {}) {
        repository->queuePolicy =
            OperatorQueuePostProcessingPolicy({{QStringLiteral("q30"), 30s}, {QStringLiteral("q60"), 60s}});
        h.startRegistered();
        h.makeController();
        auto attached = status.attachRepository(repository, ClientOperatorStatusRetryPolicy());
        h.flush();
        auto loaded = status.reconcile(false, false);
        h.flush();
        makeWorkflow(45s);
    }

    void makeWorkflow(Duration defaultDuration) {
        if (workflow) workflow->dispose();
        workflow = std::make_unique<ClientOperatorCallWorkflow>(
            h.scheduler, h.controller(), status, QStringLiteral("op7"), defaultDuration,
            ClientOperatorCallWorkflowCallbacks{
                .onIssue = [this](const ClientOperatorCallWorkflowIssue &i) { issues.push_back(i); },
                .onRemoteStatusChange =
                    [this](const ClientOperatorRemoteStatusChange &c) { changes.push_back(c); },
                .onSignOut =
                    [this](OperatorWorkStatus) {
                        ++signOuts;
                        return async::Future<void>::completed();
                    },
                .onDiagnostic =
                    [this](const ClientOperatorStatusDiagnostic &d) {
                        diagnostics.push_back(formatOperatorStatusDiagnostic(d));
                    },
            });
        h.flush();
    }

    void choose(OperatorManualStatus manual) {
        auto chosen = status.selectManualStatus(manual);
        h.flush();
        ASSERT_TRUE(chosen.isCompleted() && chosen.value());
    }
    std::vector<FakeOperatorStatusRepository::Call> calls(Operation operation) const {
        std::vector<FakeOperatorStatusRepository::Call> found;
        for (const auto &call : repository->calls()) {
            if (call.operation == operation) found.push_back(call);
        }
        return found;
    }
    void hangUp(const CallId &id) {
        h.farEndHangsUp(id);
        h.flush();
    }
    const ClientOperatorCallAreaState &area() const { return workflow->state(); }

    CallingControllerHarness h;
    std::shared_ptr<FakeOperatorStatusRepository> repository;
    ClientOperatorStatusController status;
    std::unique_ptr<ClientOperatorCallWorkflow> workflow;
    std::vector<ClientOperatorCallWorkflowIssue> issues;
    std::vector<ClientOperatorRemoteStatusChange> changes;
    int signOuts = 0;
    QStringList diagnostics;
    bool logged(const QString &part) const {
        return std::any_of(diagnostics.begin(), diagnostics.end(),
                           [&](const QString &l) { return l.contains(part); });
    }
};

TEST_F(CallWorkflow, AsksForPostProcessingOnceWithTheFirstCallAndCountsTheLongestIncomingQueue) {
    const auto first = h.activeIncomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q30")});
    h.flush();
    const auto outgoing = h.activeOutgoingCall(QStringLiteral("2002"));
    h.confirmPendingHolds();
    h.flush();
    EXPECT_EQ(area(), (ClientOperatorCallAreaState{.hasActiveCall = true}));
    EXPECT_EQ(workflow->displayStatus(), OperatorWorkStatus::onCall);
    hangUp(first);
    const auto second = h.activeIncomingCall(QStringLiteral("c3"), {.queueId = QStringLiteral("q60")});
    h.flush();
    const auto asked = calls(Operation::setPostProcessing);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].context->callId(), QStringLiteral("c1"));

    hangUp(outgoing);
    hangUp(second);
    EXPECT_EQ(area().mode, Mode::postProcessing);
    EXPECT_EQ(area().postProcessingDuration, 60s);
    EXPECT_EQ(area().postProcessingRemaining, 60s);
    ASSERT_TRUE(area().report);
    EXPECT_EQ(area().report->calls().size(), 3u);
    EXPECT_EQ(workflow->displayStatus(), OperatorWorkStatus::postProcessing);
    h.scheduler.advance(1s);
    EXPECT_EQ(area().postProcessingRemaining, 59s);
}

TEST_F(CallWorkflow, WithoutAQueueTimeTheOutgoingCallGetsTheProfilesDefault) {
    const auto outgoing = h.activeOutgoingCall(QStringLiteral("2002"));
    h.flush();
    hangUp(outgoing);
    EXPECT_EQ(area().mode, Mode::postProcessing);
    EXPECT_EQ(area().postProcessingDuration, 45s);
}

TEST_F(CallWorkflow, AZeroQueueTimeRestoresAtOnce) {
    makeWorkflow(0s);
    choose(OperatorManualStatus::notDisturb);
    const auto call = h.activeIncomingCall(QStringLiteral("c1"));
    h.flush();
    EXPECT_TRUE(calls(Operation::setPostProcessing).empty());
    hangUp(call);
    EXPECT_EQ(area(), ClientOperatorCallAreaState{});
    const auto sets = calls(Operation::setManualStatus);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets.back().status, OperatorManualStatus::notDisturb);
    EXPECT_TRUE(
        logged(QStringLiteral("INFO event=callCycleLastCallEnded action=restoreNow currentStatus=notDisturb "
                              "durationSeconds=0")))
        << diagnostics.join(u'\n').toStdString();
    EXPECT_TRUE(
        logged(QStringLiteral("INFO event=callCycleRestoreFinished applied=true awaitingRegistration=false "
                              "currentStatus=notDisturb target=notDisturb trigger=zeroDuration")))
        << diagnostics.join(u'\n').toStdString();
}

TEST_F(CallWorkflow, ARingingCallPausesTheCountdownAndItsCancelResumesItRoundedUp) {
    const auto call = h.activeIncomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q60")});
    h.flush();
    hangUp(call);
    h.scheduler.advance(47700ms);  // 12.3 s left
    const auto ringing = h.incomingCall(QStringLiteral("c2"), {.queueId = QStringLiteral("q30")});
    h.flush();
    EXPECT_EQ(area(), (ClientOperatorCallAreaState{.hasActiveCall = true}));
    h.scheduler.advance(30s);  // paused: nothing runs out
    h.callerCancels(ringing);
    h.flush();
    EXPECT_EQ(area().mode, Mode::postProcessing);
    EXPECT_EQ(area().postProcessingRemaining, 13s);
    EXPECT_EQ(area().postProcessingDuration, 60s);

    const auto answered = h.activeIncomingCall(QStringLiteral("c3"));
    h.flush();
    EXPECT_EQ(area(), (ClientOperatorCallAreaState{.hasActiveCall = true}));
    EXPECT_EQ(calls(Operation::setPostProcessing).size(), 2u);  // a new session
    hangUp(answered);
    EXPECT_EQ(area().postProcessingDuration, 45s);
    ASSERT_EQ(area().report->calls().size(), 1u);
    EXPECT_EQ(area().report->calls()[0].callId, QStringLiteral("c3"));
}

TEST_F(CallWorkflow, FinishingEarlyRestoresTheManualStatusHeldBeforeTheCalls) {
    choose(OperatorManualStatus::notDisturb);
    const auto call = h.activeIncomingCall(QStringLiteral("c1"));
    h.flush();
    hangUp(call);
    ASSERT_EQ(area().mode, Mode::postProcessing);
    auto finished = workflow->finishPostProcessing();
    h.flush();
    EXPECT_TRUE(finished.isCompleted());
    EXPECT_EQ(calls(Operation::setManualStatus).back().status, OperatorManualStatus::notDisturb);
    EXPECT_TRUE(logged(
        QStringLiteral("event=callCycleRestoreRequested currentStatus=postProcessing target=notDisturb "
                       "trigger=manualFinish")))
        << diagnostics.join(u'\n').toStdString();
    EXPECT_EQ(area(), ClientOperatorCallAreaState{});
    h.scheduler.advance(60s);
    EXPECT_EQ(calls(Operation::setManualStatus).size(), 2u);  // the countdown is gone
}

TEST_F(CallWorkflow, TheCountdownRunningOutRestoresTheStatus) {
    const auto call = h.activeIncomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q30")});
    h.flush();
    hangUp(call);
    h.scheduler.advance(29s);
    EXPECT_EQ(area().postProcessingRemaining, 1s);
    EXPECT_TRUE(calls(Operation::setManualStatus).empty());
    h.scheduler.advance(1s);
    EXPECT_EQ(area(), ClientOperatorCallAreaState{});
    ASSERT_EQ(calls(Operation::setManualStatus).size(), 1u);
}

TEST_F(CallWorkflow, StatusCommandsAreObeyedOnlyFromTheManagerTheyName) {
    struct Case {
        const char *name;
        const char *from;
        const char *body;
        bool applied;
        std::optional<ClientOperatorRemoteStatusOrigin> origin;
        bool acknowledged;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"supervisor", "sip:M1@pbx.example",
              R"({"action":"updatestatus","state":"on break","managerId":" m1 ",)"
              R"("requestId":"r-1","cause":" обед "})",
              true, ClientOperatorRemoteStatusOrigin::supervisor, true},
             {"system", "sip:pbx@pbx.example",
              R"({"action":"updatestatus","state":"on break","requestId":"r-2"})", true,
              ClientOperatorRemoteStatusOrigin::system, false},
             {"another sender", "sip:sipp@pbx.example",
              R"({"action":"updatestatus","state":"on break","managerId":"bob","requestId":"r-3"})", false,
              std::nullopt, false},
             {"no user part", "sip:m@pbx.example",
              R"({"action":"updatestatus","state":"on break","managerId":"m","requestId":"r-4"})", false,
              std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        changes.clear();
        issues.clear();
        const auto sentBefore = h.sentMessages().size();
        choose(OperatorManualStatus::available);
        h.receiveMessage(QString::fromUtf8(c.body), {.from = QString::fromUtf8(c.from)});
        h.flush();
        EXPECT_EQ(status.state().snapshot().status() == OperatorWorkStatus::onBreak, c.applied);
        if (c.origin) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].origin, *c.origin);
            EXPECT_EQ(changes[0].status, OperatorWorkStatus::onBreak);
        } else {
            EXPECT_TRUE(changes.empty());
            ASSERT_EQ(issues.size(), 1u);
            EXPECT_EQ(issues[0].code, QStringLiteral("operator.remote_status_sender_mismatch"));
            EXPECT_FALSE(issues[0].userVisible);
        }
        const auto sent = h.sentMessages();
        EXPECT_EQ(sent.size() - sentBefore, c.acknowledged ? 1u : 0u);
        if (c.acknowledged) {
            EXPECT_TRUE(sent.back().body.contains(QStringLiteral("\"requestId\":\"r-1\"")));
        }
    }
}

TEST_F(CallWorkflow, AnUnknownCommandIsRaisedWithItsRawStatus) {
    h.receiveMessage(QStringLiteral(R"({"action":"updatestatus","state":"dancing","managerId":"pbx"})"));
    h.flush();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].code, QStringLiteral("operator.remote_status_unknown"));
    EXPECT_EQ(issues[0].detail, QStringLiteral("dancing"));
    EXPECT_TRUE(issues[0].userVisible);
}

TEST_F(CallWorkflow, ARemoteOfflineDuringACallSignsOutOnlyAfterTheLastCallEnds) {
    const auto call = h.activeIncomingCall(QStringLiteral("c1"));
    h.flush();
    h.receiveMessage(QStringLiteral(R"({"action":"updatestatus","state":"offline","managerId":"pbx"})"));
    h.flush();
    EXPECT_EQ(signOuts, 0);
    hangUp(call);
    EXPECT_EQ(signOuts, 1);
    EXPECT_NE(area().mode, Mode::postProcessing);  // no post-processing when signed out
}

TEST_F(CallWorkflow, TheAdmissionFollowsTheStatus) {
    choose(OperatorManualStatus::onBreak);
    EXPECT_EQ(h.lastAdmissionPolicy(),
              IncomingCallAdmissionPolicy(false, IncomingCallRejectionReason::busy, 1, true));
    EXPECT_EQ(area().mode, Mode::onBreak);
    choose(OperatorManualStatus::available);
    EXPECT_EQ(
        h.lastAdmissionPolicy(),
        IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::temporarilyUnavailable, 1, true));
}

TEST_F(CallWorkflow, ARefusedAdmissionIsTriedThreeTimesASecondApartThenRaised) {
    const auto refusal = CallingFailure(QStringLiteral("runtime.refused"), CallingFailureKind::internal,
                                        QStringLiteral("Refused."));
    const auto refuseNext = [&] {
        h.runtime.failNext(QStringLiteral("setIncomingCallAdmissionPolicy"), refusal);
    };
    const auto before = h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size();
    refuseNext();
    choose(OperatorManualStatus::onBreak);
    EXPECT_EQ(h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size() - before, 1);
    refuseNext();
    h.scheduler.advance(999ms);
    EXPECT_EQ(h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size() - before, 1);
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size() - before, 2);
    EXPECT_TRUE(issues.empty());
    refuseNext();
    h.scheduler.advance(1s);
    EXPECT_EQ(h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size() - before, 3);
    h.scheduler.advance(5s);
    EXPECT_EQ(h.commands(QStringLiteral("setIncomingCallAdmissionPolicy")).size() - before, 3);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].code, QStringLiteral("operator.incoming_admission_failed"));
    EXPECT_TRUE(issues[0].userVisible);
}

TEST_F(CallWorkflow, AMissedQueueCallReconcilesThreeSecondsLater) {
    const auto missed = h.incomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q30")});
    h.flush();
    h.callerCancels(missed);
    h.flush();
    const auto loads = repository->count(Operation::loadStatus);
    h.scheduler.advance(2900ms);
    EXPECT_EQ(repository->count(Operation::loadStatus), loads);
    h.scheduler.advance(100ms);
    EXPECT_EQ(repository->count(Operation::loadStatus), loads + 1);
    EXPECT_EQ(area(), ClientOperatorCallAreaState{});  // nothing tracked: no post-processing

    const auto answered = h.activeIncomingCall(QStringLiteral("c2"), {.queueId = QStringLiteral("q30")});
    h.flush();
    hangUp(answered);
    h.scheduler.advance(3s);
    EXPECT_EQ(repository->count(Operation::loadStatus), loads + 1);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Operation = FakeOperatorStatusRepository::Operation;
using Mode = ClientOperatorCallAreaMode;

TEST_F(CallWorkflow, AnotherConfirmedStatusDuringPostProcessingAbandonsItWithoutARestore) {
    const auto call = h.activeIncomingCall(QStringLiteral("c1"));
    h.flush();
    hangUp(call);
    ASSERT_EQ(area().mode, Mode::postProcessing);
    status.applyRemoteStatus(OperatorWorkStatus::onBreak, true, QStringLiteral("обед"));
    h.flush();
    EXPECT_EQ(area(),
              (ClientOperatorCallAreaState{.mode = Mode::onBreak, .statusComment = QStringLiteral("обед")}));
    h.scheduler.advance(60s);
    EXPECT_TRUE(calls(Operation::setManualStatus).empty());
}

TEST_F(CallWorkflow, ARefusedPostProcessingRequestIsAskedAgainLater) {
    status.applyRemoteStatus(OperatorWorkStatus::onBreak, true);  // refuses post-processing, parks nothing
    h.flush();
    const auto call = h.activeOutgoingCall(QStringLiteral("2002"));
    h.flush();
    ASSERT_TRUE(calls(Operation::setPostProcessing).empty());
    status.applyRemoteStatus(OperatorWorkStatus::available, false);
    h.flush();
    ASSERT_EQ(calls(Operation::setPostProcessing).size(), 1u);
    h.farEndHolds(call, true);
    h.flush();
    EXPECT_EQ(calls(Operation::setPostProcessing).size(), 1u);  // granted: asked no more
}

TEST_F(CallWorkflow, AMissedQueueCallWhileBlockedArmsNoReconciliation) {
    status.applyRemoteStatus(OperatorWorkStatus::blocked, false);
    h.flush();
    const auto missed = h.incomingCall(QStringLiteral("c1"), {.queueId = QStringLiteral("q30")});
    h.flush();
    h.callerCancels(missed);
    h.flush();
    const auto loads = repository->count(Operation::loadStatus);
    h.scheduler.advance(5s);
    EXPECT_EQ(repository->count(Operation::loadStatus), loads);
}

TEST_F(CallWorkflow, ADisposedWorkflowNeitherRestoresNorPublishes) {
    const auto call = h.activeIncomingCall(QStringLiteral("c1"));
    h.flush();
    hangUp(call);
    ASSERT_EQ(area().mode, Mode::postProcessing);
    int published = 0;
    auto subscription = workflow->states().listen([&](const ClientOperatorCallAreaState &) { ++published; });
    h.flush();
    EXPECT_EQ(published, 1);  // the latest, replayed
    workflow->dispose();
    h.scheduler.advance(60s);
    h.activeIncomingCall(QStringLiteral("c2"));
    h.flush();
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(calls(Operation::setManualStatus).empty());
    EXPECT_EQ(calls(Operation::setPostProcessing).size(), 1u);
}

}  // namespace
}  // namespace vexo
