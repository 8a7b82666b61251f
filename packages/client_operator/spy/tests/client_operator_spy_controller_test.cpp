#include "client_operator/spy/client_operator_spy_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_operator/testing/fake_monitor_calls_repository.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/testing/calling_controller_harness.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::CallingControllerHarness;
using Answer = FakeMonitorCallsRepository::Answer;
using Phase = ClientOperatorSpyPhase;
using Status = ClientOperatorSpyRefreshStatus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

CallingFailure refusal(const QString &code) {
    return CallingFailure(code, CallingFailureKind::rejected, QStringLiteral("Refused by the test."), true);
}

ClientMonitoredCall call(const char *id) {
    return ClientMonitoredCall({.callId = QString::fromLatin1(id), .inbound = true});
}

ClientOperatorSpyTarget target(const char *userId = "op_7") {
    return ClientOperatorSpyTarget(QString::fromLatin1(userId), QStringLiteral("Анна Смирнова"),
                                   QStringLiteral("107"));
}

// The port over the real calling controller; the next hang-up may be refused here, since the
// calling client ends a call locally when the far end cannot be told.
class RefusingPort final : public ClientOperatorSpyCallingPort {
public:
    explicit RefusingPort(VexoCallingController &controller) : real_(controller) {}
    bool refuseNextEnd = false;

    async::Future<CallId> startSpy(VexoSupervisorSpyPlan plan) override {
        return real_.startSpy(std::move(plan));
    }
    async::Future<void> end(CallId callId) override {
        if (!std::exchange(refuseNextEnd, false)) return real_.end(std::move(callId));
        return async::Future<void>::failed(CallingException(refusal(QStringLiteral("call.hangup_failed"))));
    }
    async::Future<void> setMode(CallId callId, VexoSupervisorSpyMode mode) override {
        return real_.setMode(std::move(callId), mode);
    }
    double microphoneLevel() const override { return real_.microphoneLevel(); }
    async::Stream<double> microphoneLevels() const override { return real_.microphoneLevels(); }
    const VexoCallingViewState &viewState() const override { return real_.viewState(); }
    async::Stream<VexoCallingViewState> viewStates() const override { return real_.viewStates(); }

private:
    VexoClientOperatorSpyCallingPort real_;
};

class ClientOperatorSpyControllerTest : public ::testing::Test {
protected:
    ClientOperatorSpyControllerTest() {
        h.startRegistered();
        h.makeController();
        h.flush();
        repository->calls = {call("c1")};
        port = std::make_shared<RefusingPort>(h.controller());
    }
    ~ClientOperatorSpyControllerTest() override {
        spy_.reset();
        h.disposeController();
    }

    ClientOperatorSpyController &spy() {
        if (!spy_)
            spy_ = std::make_unique<ClientOperatorSpyController>(
                port, repository,
                [this](const VexoClientFailure &failure) { failures.append(failure.code()); });
        return *spy_;
    }

    // The tones sent on the listen-in call, in order.
    QStringList tones() const {
        QStringList found;
        for (const FakeCallingRuntime::Command &command : h.runtime.commands()) {
            if (command.type != QStringLiteral("sendDtmf")) continue;
            for (const auto &[key, value] : command.values)
                if (key == QStringLiteral("tone")) found.append(value.asString());
        }
        return found;
    }

    // The listen-in call placed and, unless told otherwise, answered by the far end.
    CallId connectedSpy(bool answered = true) {
        spy().openPreview(target());
        h.flush();
        auto starting = spy().start();
        h.flush();
        EXPECT_TRUE(starting.hasValue()) << CallingControllerHarness::outcome(starting);
        const CallId callId = spy().state().callId().value_or(CallId(QStringLiteral("none")));
        if (answered) h.farEndAnswers(callId);
        h.flush();
        return callId;
    }

    CallingControllerHarness h;
    std::shared_ptr<FakeMonitorCallsRepository> repository = std::make_shared<FakeMonitorCallsRepository>();
    std::shared_ptr<RefusingPort> port;
    QStringList failures;

private:
    std::unique_ptr<ClientOperatorSpyController> spy_;
};

TEST_F(ClientOperatorSpyControllerTest,
       APreviewLoadsTheColleaguesCallsAndReloadsFiveSecondsAfterEachLoadEnds) {
    repository->script({Answer::held()});
    spy().openPreview(target());
    EXPECT_EQ(spy().state().phase(), Phase::preview);
    EXPECT_EQ(spy().state().refreshStatus(), Status::loading);
    EXPECT_TRUE(spy().state().callingReady());
    auto again = spy().refresh();
    auto third = spy().refresh();
    h.flush();
    EXPECT_THAT(repository->requests(), ElementsAre(QStringLiteral("op_7")));

    h.scheduler.advance(7s);  // the load is still out: no timer runs meanwhile
    EXPECT_EQ(repository->requests().size(), 1);
    ASSERT_TRUE(repository->answerHeld(Answer::success({call("c1"), call("c2")})));
    h.flush();
    EXPECT_TRUE(again.hasValue());
    EXPECT_TRUE(third.hasValue());
    EXPECT_EQ(spy().state().refreshStatus(), Status::ready);
    EXPECT_EQ(spy().state().calls().size(), 2);
    EXPECT_EQ(spy().state().lastUpdatedAt(), h.scheduler.now().toLocal());

    h.scheduler.advance(4999ms);
    EXPECT_EQ(repository->requests().size(), 1);
    h.scheduler.advance(1ms);
    EXPECT_EQ(repository->requests().size(), 2);
    h.scheduler.advance(2s);
    spy().refresh().ignore();  // a manual refresh restarts the rhythm
    h.flush();
    EXPECT_EQ(repository->requests().size(), 3);
    h.scheduler.advance(4s);
    EXPECT_EQ(repository->requests().size(), 3);
    h.scheduler.advance(1s);
    EXPECT_EQ(repository->requests().size(), 4);
}

TEST_F(ClientOperatorSpyControllerTest, AFirstFailedLoadFailsAndALaterOneIsStaleWithTheOldCalls) {
    repository->script({Answer::failure(), Answer::success({call("c1")}), Answer::failure()});
    spy().openPreview(target());
    h.flush();
    EXPECT_EQ(spy().state().refreshStatus(), Status::failed);
    ASSERT_TRUE(spy().state().failure().has_value());
    EXPECT_EQ(spy().state().failure()->code(), QStringLiteral("monitor.unavailable"));

    h.scheduler.advance(5s);
    EXPECT_EQ(spy().state().refreshStatus(), Status::ready);
    EXPECT_FALSE(spy().state().failure().has_value());
    const auto loadedAt = spy().state().lastUpdatedAt();

    h.scheduler.advance(5s);
    EXPECT_EQ(spy().state().refreshStatus(), Status::stale);
    EXPECT_EQ(spy().state().calls().size(), 1);
    EXPECT_EQ(spy().state().lastUpdatedAt(), loadedAt);
    EXPECT_THAT(failures, IsEmpty());  // loads only show in the state
}

TEST_F(ClientOperatorSpyControllerTest, AnotherColleagueStartsOverAndTheOldLoadIsDropped) {
    repository->script({Answer::held(), Answer::held()});
    spy().openPreview(target("op_7"));
    spy().openPreview(target("op_8"));
    EXPECT_THAT(repository->requests(), ElementsAre(QStringLiteral("op_7"), QStringLiteral("op_8")));
    ASSERT_TRUE(repository->answerHeld(Answer::success({call("old")})));
    h.flush();
    EXPECT_EQ(spy().state().target()->userId(), QStringLiteral("op_8"));
    EXPECT_TRUE(spy().state().calls().isEmpty());
    EXPECT_EQ(spy().state().refreshStatus(), Status::loading);
    ASSERT_TRUE(repository->answerHeld(Answer::success({call("new")})));
    h.flush();
    ASSERT_EQ(spy().state().calls().size(), 1);
    EXPECT_EQ(spy().state().calls().first().callId(), QStringLiteral("new"));
}

TEST_F(ClientOperatorSpyControllerTest, ClosingThePreviewStopsTheReloadsAndEndsLoading) {
    repository->script({Answer::held()});
    spy().openPreview(target());
    spy().closePreview();
    EXPECT_EQ(spy().state().phase(), Phase::idle);
    EXPECT_EQ(spy().state().refreshStatus(), Status::idle);
    ASSERT_TRUE(repository->answerHeld(Answer::success({call("c1")})));
    h.scheduler.advance(30s);
    EXPECT_EQ(repository->requests().size(), 1);
    EXPECT_TRUE(spy().state().calls().isEmpty());
}

TEST_F(ClientOperatorSpyControllerTest, StartIsRefusedWhileTheOperatorHasACall) {
    h.activeOutgoingCall(QStringLiteral("2001"));
    h.flush();
    spy().openPreview(target());
    h.flush();
    EXPECT_FALSE(spy().state().callingReady());
    auto starting = spy().start();
    h.flush();
    EXPECT_TRUE(starting.hasValue());
    EXPECT_EQ(spy().state().phase(), Phase::preview);
    EXPECT_THAT(h.commands(QStringLiteral("startOutgoingCall")), ::testing::SizeIs(1));
}

TEST_F(ClientOperatorSpyControllerTest, TheListenInCallDialsTheColleagueAndFollowsItsCard) {
    const CallId callId = connectedSpy(false);
    EXPECT_EQ(spy().state().phase(), Phase::connecting);
    ASSERT_NE(h.card(callId), nullptr);
    EXPECT_TRUE(h.card(callId)->address.contains(QStringLiteral("user_spy#op_7")));
    EXPECT_FALSE(spy().state().establishedAt().has_value());
    h.farEndAnswers(callId);
    h.flush();
    EXPECT_EQ(spy().state().phase(), Phase::active);
    EXPECT_EQ(spy().state().callState(), CallState::active);
    EXPECT_EQ(spy().state().establishedAt(), h.card(callId)->connectedAt);
    EXPECT_FALSE(spy().state().callingReady());

    // The reloads go on while listening.
    const auto before = repository->requests().size();
    h.scheduler.advance(5s);
    EXPECT_EQ(repository->requests().size(), before + 1);
}

TEST_F(ClientOperatorSpyControllerTest, OpeningAPreviewWhileAListenInRunsChangesNothing) {
    for (const Phase phase : {Phase::connecting, Phase::active, Phase::ending}) {
        SCOPED_TRACE(clientEnumName(phase).toStdString());
        const CallId callId = connectedSpy(phase != Phase::connecting);
        // Ending lasts until the next view state, which shows the call live or gone.
        if (phase == Phase::ending) spy().end().ignore();
        ASSERT_EQ(spy().state().phase(), phase);
        const auto requests = repository->requests().size();
        spy().openPreview(target("op_8"));
        EXPECT_EQ(spy().state().phase(), phase);
        h.flush();
        EXPECT_EQ(spy().state().target()->userId(), QStringLiteral("op_7"));
        EXPECT_EQ(spy().state().callId(), callId);
        EXPECT_EQ(repository->requests().size(), requests);
        h.farEndHangsUp(callId);
        h.flush();
        EXPECT_EQ(spy().state().phase(), Phase::idle);
    }
}

TEST_F(ClientOperatorSpyControllerTest, ACallPlacedForAColleagueThatWasLeftIsHungUp) {
    spy().openPreview(target());
    h.flush();
    h.runtime.holdNext(QStringLiteral("startOutgoingCall"));
    auto starting = spy().start();
    h.flush();
    EXPECT_EQ(spy().state().phase(), Phase::connecting);
    spy().closePreview();  // only from the preview: nothing
    EXPECT_EQ(spy().state().phase(), Phase::connecting);
    spy().dispose();
    h.runtime.release(QStringLiteral("startOutgoingCall"));
    h.flush();
    EXPECT_TRUE(starting.hasValue());
    // Still being set up, so the invitation is cancelled.
    EXPECT_THAT(h.commands(QStringLiteral("cancelCall")), ::testing::SizeIs(1));
}

TEST_F(ClientOperatorSpyControllerTest, AFailedStartGoesBackToThePreviewAndIsReported) {
    spy().openPreview(target());
    h.flush();
    h.runtime.failNext(QStringLiteral("startOutgoingCall"), refusal(QStringLiteral("call.start_failed")));
    spy().start().ignore();
    h.flush();
    EXPECT_EQ(spy().state().phase(), Phase::preview);
    ASSERT_TRUE(spy().state().failure().has_value());
    const VexoClientFailure &failure = *spy().state().failure();
    EXPECT_EQ(failure.code(), QStringLiteral("operator.spy.start_failed"));
    EXPECT_EQ(failure.message(), QStringLiteral("Не удалось начать прослушивание."));
    EXPECT_EQ(failure.operation(), QStringLiteral("operator.spy"));
    EXPECT_EQ(failure.source(), QStringLiteral("calling"));
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::safe);
    EXPECT_TRUE(failure.cause() != nullptr);
    EXPECT_THAT(failures, ElementsAre(QStringLiteral("operator.spy.start_failed")));
}

TEST_F(ClientOperatorSpyControllerTest, ConnectingWaitsForTheCardAndAnEndedCardResetsToIdle) {
    spy().openPreview(target());
    h.flush();
    h.runtime.holdNext(QStringLiteral("startOutgoingCall"));
    spy().start().ignore();
    h.flush();
    // A view state without the listen-in card (none is known yet) keeps connecting.
    h.runtime.release(QStringLiteral("startOutgoingCall"));
    h.flush();
    const CallId callId = *spy().state().callId();
    EXPECT_EQ(spy().state().phase(), Phase::connecting);
    h.farEndHangsUp(callId);
    h.flush();
    EXPECT_EQ(spy().state().phase(), Phase::idle);
    EXPECT_FALSE(spy().state().target().has_value());
    const auto requests = repository->requests().size();
    h.scheduler.advance(30s);
    EXPECT_EQ(repository->requests().size(), requests);
}

TEST_F(ClientOperatorSpyControllerTest, WhisperSendsTwoAndBackSendsZero) {
    connectedSpy();
    ASSERT_TRUE(canChangeMode(spy().state()));
    spy().toggleMicrophoneMode().ignore();
    EXPECT_TRUE(spy().state().modePending());
    EXPECT_FALSE(canChangeMode(spy().state()));
    h.flush();
    EXPECT_EQ(spy().state().mode(), VexoSupervisorSpyMode::whisperToOperator);
    EXPECT_FALSE(spy().state().modePending());
    spy().toggleMicrophoneMode().ignore();
    h.flush();
    EXPECT_EQ(spy().state().mode(), VexoSupervisorSpyMode::listenOnly);
    EXPECT_THAT(tones(), ElementsAre(QStringLiteral("2"), QStringLiteral("0")));
}

TEST_F(ClientOperatorSpyControllerTest, AFailedSwitchKeepsTheModeAndIsReported) {
    connectedSpy();
    h.runtime.failNext(QStringLiteral("sendDtmf"), refusal(QStringLiteral("call.dtmf_failed")));
    spy().toggleMicrophoneMode().ignore();
    h.flush();
    EXPECT_EQ(spy().state().mode(), VexoSupervisorSpyMode::listenOnly);
    EXPECT_FALSE(spy().state().modePending());
    EXPECT_THAT(failures, ElementsAre(QStringLiteral("operator.spy.mode_failed")));
}

TEST_F(ClientOperatorSpyControllerTest, WhisperWithoutAColleaguesCallSwitchesBackAtOnce) {
    connectedSpy();
    repository->calls = {};
    h.runtime.holdNext(QStringLiteral("sendDtmf"));
    spy().toggleMicrophoneMode().ignore();
    h.flush();
    h.scheduler.advance(5s);  // the colleague's call ends while "2" is on its way
    EXPECT_TRUE(spy().state().calls().isEmpty());
    h.runtime.release(QStringLiteral("sendDtmf"));
    h.flush();
    EXPECT_THAT(tones(), ElementsAre(QStringLiteral("2"), QStringLiteral("0")));
    EXPECT_EQ(spy().state().mode(), VexoSupervisorSpyMode::listenOnly);
}

TEST_F(ClientOperatorSpyControllerTest, ALoadWithoutCallsWhileWhisperingSwitchesBack) {
    connectedSpy();
    spy().toggleMicrophoneMode().ignore();
    h.flush();
    ASSERT_EQ(spy().state().mode(), VexoSupervisorSpyMode::whisperToOperator);
    repository->calls = {};
    h.scheduler.advance(5s);
    EXPECT_THAT(tones(), ElementsAre(QStringLiteral("2"), QStringLiteral("0")));
    EXPECT_EQ(spy().state().mode(), VexoSupervisorSpyMode::listenOnly);
    EXPECT_THAT(failures, IsEmpty());
}

TEST_F(ClientOperatorSpyControllerTest, AFailedSwitchBackIsReportedAndHangsUp) {
    const CallId callId = connectedSpy();
    spy().toggleMicrophoneMode().ignore();
    h.flush();
    repository->calls = {};
    h.runtime.failNext(QStringLiteral("sendDtmf"), refusal(QStringLiteral("call.dtmf_failed")));
    h.scheduler.advance(5s);
    EXPECT_THAT(failures, ElementsAre(QStringLiteral("operator.spy.confidentiality_reset_failed")));
    EXPECT_THAT(h.commands(QStringLiteral("hangupCall")), ::testing::SizeIs(1));
    EXPECT_FALSE(spy().state().modePending());
    EXPECT_EQ(h.state(callId), CallState::terminating);
    h.farEndHangsUp(callId);
    EXPECT_EQ(spy().state().phase(), Phase::idle);
}

TEST_F(ClientOperatorSpyControllerTest, EndingLastsWhileTheCallIsBeingHungUpAndAnotherEndSendsNothing) {
    const CallId callId = connectedSpy();
    spy().end().ignore();
    h.flush();
    ASSERT_EQ(h.state(callId), CallState::terminating);
    EXPECT_EQ(spy().state().phase(), Phase::ending);
    EXPECT_EQ(spy().state().callState(), CallState::terminating);
    spy().end().ignore();
    h.flush();
    EXPECT_THAT(h.commands(QStringLiteral("hangupCall")), ::testing::SizeIs(1));
    h.farEndHangsUp(callId);
    EXPECT_EQ(spy().state().phase(), Phase::idle);
}

TEST_F(ClientOperatorSpyControllerTest, EndWaitsForTheCallToEndAndAFailedHangUpRestoresThePhase) {
    const CallId callId = connectedSpy();
    port->refuseNextEnd = true;
    spy().end().ignore();
    EXPECT_EQ(spy().state().phase(), Phase::ending);
    h.flush();
    EXPECT_EQ(spy().state().phase(), Phase::active);
    EXPECT_THAT(failures, ElementsAre(QStringLiteral("operator.spy.end_failed")));
    spy().end().ignore();
    h.flush();
    EXPECT_EQ(h.state(callId), CallState::terminating);
    h.farEndHangsUp(callId);
    EXPECT_EQ(spy().state().phase(), Phase::idle);
}

TEST_F(ClientOperatorSpyControllerTest, DisposeTwiceIsHarmlessAndOperationsAfterItDoNothing) {
    const CallId callId = connectedSpy();
    std::vector<Phase> seen;
    auto subscription =
        spy().states().listen([&](const ClientOperatorSpyState &s) { seen.push_back(s.phase()); });
    h.flush();
    seen.clear();
    spy().dispose();
    spy().dispose();
    spy().toggleMicrophoneMode().ignore();
    spy().end().ignore();
    spy().refresh().ignore();
    spy().openPreview(target("op_8"));
    h.farEndHangsUp(callId);
    h.scheduler.advance(30s);
    EXPECT_THAT(seen, IsEmpty());
    EXPECT_THAT(tones(), IsEmpty());
    EXPECT_THAT(h.commands(QStringLiteral("hangupCall")), IsEmpty());
    EXPECT_EQ(spy().state().phase(), Phase::active);
}

}  // namespace
}  // namespace vexo
