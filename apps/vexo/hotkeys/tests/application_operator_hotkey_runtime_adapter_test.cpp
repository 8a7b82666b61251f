#include "apps/vexo/hotkeys/application_operator_hotkey_runtime_adapter.h"

#include <gtest/gtest.h>

#include "client_operator/testing/fake_operator_status_repository.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_decision_policy.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using Action = OperatorHotkeyAction;

class HotkeyRuntime : public ::testing::Test {
protected:
    HotkeyRuntime() : repository(std::make_shared<FakeOperatorStatusRepository>()), status(h.scheduler, {}) {
        h.startRegistered();
        h.makeController();
        auto attached = status.attachRepository(repository, ClientOperatorStatusRetryPolicy());
        h.flush();
        auto loaded = status.reconcile(false, false);
        h.flush();
        workflow = std::make_unique<ClientOperatorCallWorkflow>(
            h.scheduler, h.controller(), status, u"op7"_s, 45s,
            ClientOperatorCallWorkflowCallbacks{
                .onSignOut = [](OperatorWorkStatus) { return async::Future<void>::completed(); }});
        h.flush();
        adapter = std::make_unique<ApplicationOperatorHotkeyRuntimeAdapter>(h.controller(), *workflow);
    }
    ~HotkeyRuntime() override { workflow->dispose(); }

    OperatorHotkeyDecision decide(Action action) const {
        return OperatorHotkeyDecisionPolicy().decide(action, adapter->snapshot());
    }

    CallingControllerHarness h;
    std::shared_ptr<FakeOperatorStatusRepository> repository;
    ClientOperatorStatusController status;
    std::unique_ptr<ClientOperatorCallWorkflow> workflow;
    std::unique_ptr<ApplicationOperatorHotkeyRuntimeAdapter> adapter;
};

TEST_F(HotkeyRuntime, AnsweringThroughTheDecisionReachesTheCallingController) {
    const CallId call = h.incomingCall(u"c1"_s);
    h.flush();
    const auto decision = decide(Action::primaryCallControl);
    ASSERT_EQ(decision, OperatorHotkeyDecision(OperatorHotkeyAnswerDecision(u"c1"_s)));
    auto answered = adapter->execute(decision);
    h.flush();
    EXPECT_TRUE(answered.hasValue());
    EXPECT_TRUE(h.commandTypes().contains(u"answerIncomingCall"_s))
        << h.commandTypes().join(u',').toStdString();
    (void)call;
}

TEST_F(HotkeyRuntime, AListenInCallBesideAnOperatorCallMakesThePolicyStandBack) {
    h.incomingCall(u"c1"_s);
    auto spying = h.controller().startSupervisorSpy(
        VexoSupervisorSpyPlanner::plan({.displayName = u"Anna"_s, .userId = u"42"_s}));
    h.flush();
    ASSERT_TRUE(spying.hasValue());
    const auto snapshot = adapter->snapshot();
    ASSERT_EQ(snapshot.calls.size(), 2u);
    const auto listenIn =
        std::find_if(snapshot.calls.begin(), snapshot.calls.end(),
                     [](const OperatorHotkeyCallSnapshot &call) { return call.callId != u"c1"_s; });
    ASSERT_NE(listenIn, snapshot.calls.end());
    EXPECT_FALSE(listenIn->hotkeyEligible);
    EXPECT_FALSE(listenIn->controllable);
    EXPECT_EQ(decide(Action::primaryCallControl),
              OperatorHotkeyDecision(OperatorHotkeyIgnoreDecision(OperatorHotkeyIgnoreReason::spyCallOnly)));
}

TEST_F(HotkeyRuntime, PostProcessingWithoutCallsIsFinishedByPrimaryCallControl) {
    const CallId call = h.activeIncomingCall(u"c1"_s);
    h.flush();
    h.farEndHangsUp(call);
    h.flush();
    ASSERT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::postProcessing);
    const auto decision = decide(Action::primaryCallControl);
    ASSERT_EQ(decision, OperatorHotkeyDecision(OperatorHotkeyFinishPostProcessingDecision()));
    auto finished = adapter->execute(decision);
    h.flush();
    EXPECT_TRUE(finished.hasValue());
    EXPECT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::calls);
}

TEST_F(HotkeyRuntime, OnBreakOrBlockedTheControlsAreUnavailable) {
    EXPECT_TRUE(adapter->snapshot().controlsAvailable);
    auto chosen = status.selectManualStatus(OperatorManualStatus::onBreak);
    h.flush();
    ASSERT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::onBreak);
    EXPECT_FALSE(adapter->snapshot().controlsAvailable);
    status.applyRemoteStatus(OperatorWorkStatus::blocked, false);
    h.flush();
    ASSERT_EQ(workflow->state().mode, ClientOperatorCallAreaMode::blocked);
    EXPECT_FALSE(adapter->snapshot().controlsAvailable);
    status.applyRemoteStatus(OperatorWorkStatus::available, false);
    h.flush();
    EXPECT_TRUE(adapter->snapshot().controlsAvailable);
    (void)chosen;
}

TEST(ApplicationOperatorHotkeyCallSnapshot, ReadsPhaseAndHoldStateFromTheCard) {
    struct Case {
        const char *description;
        CallState state;
        bool remotelyHeld;
        OperatorHotkeyCallPhase phase;
        OperatorHotkeyHoldState hold;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"ringing in", CallState::incoming, false, OperatorHotkeyCallPhase::incoming,
              OperatorHotkeyHoldState::none},
             {"dialling", CallState::ringing, false, OperatorHotkeyCallPhase::dialing,
              OperatorHotkeyHoldState::none},
             {"active", CallState::active, false, OperatorHotkeyCallPhase::established,
              OperatorHotkeyHoldState::active},
             {"held", CallState::held, false, OperatorHotkeyCallPhase::established,
              OperatorHotkeyHoldState::held},
             {"resuming", CallState::resuming, false, OperatorHotkeyCallPhase::established,
              OperatorHotkeyHoldState::transitioning},
             {"held by the far end", CallState::active, true, OperatorHotkeyCallPhase::established,
              OperatorHotkeyHoldState::remoteHeld},
             {"ended", CallState::terminated, false, OperatorHotkeyCallPhase::terminating,
              OperatorHotkeyHoldState::none},
         }) {
        SCOPED_TRACE(c.description);
        VexoCallCardSnapshot card{
            .callId = CallId(u"c1"_s), .direction = CallDirection::incoming, .state = c.state};
        card.remotelyHeld = c.remotelyHeld;
        const auto snapshot = applicationOperatorHotkeyCallSnapshot(card);
        EXPECT_EQ(snapshot.phase, c.phase);
        EXPECT_EQ(snapshot.holdState, c.hold);
        EXPECT_EQ(hotkeyHoldState(card), c.hold);
        EXPECT_EQ(snapshot.live, c.state != CallState::terminated);
        EXPECT_TRUE(snapshot.hotkeyEligible);
    }
}

}  // namespace
}  // namespace vexo
