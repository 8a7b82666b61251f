#include <gtest/gtest.h>

#include "client_operator/status/client_operator_status_controller.h"
#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Operation = FakeOperatorStatusRepository::Operation;
using Answer = FakeOperatorStatusAnswer;
using namespace Qt::StringLiterals;

OperatorStatusSnapshot server(OperatorWorkStatus status) {
    return OperatorStatusSnapshot({.status = status});
}

class Reconciliation : public ::testing::Test {
protected:
    Reconciliation()
        : repository(std::make_shared<FakeOperatorStatusRepository>()),
          controller(scheduler, {.onSipRegistrationWait = [this](const VexoClientFailure &) { ++sipWaits; },
                                 .onDiagnostic =
                                     [this](const ClientOperatorStatusDiagnostic &d) {
                                         lines.push_back(formatOperatorStatusDiagnostic(d));
                                     },
                                 .random = scriptedRandom({0.5})}) {
        controller.attachRepository(repository, ClientOperatorStatusRetryPolicy()).ignore();
        scheduler.runUntilIdle();
    }
    int loads() const { return repository->count(Operation::loadStatus); }
    // A break with comment "Tea" that the server cannot take before a SIP session: parked.
    async::Future<bool> parkBreakForTheSipSession() {
        repository->script(Operation::setManualStatus,
                           {Answer::failure(QStringLiteral("operator.session_not_ready"),
                                            VexoClientFailureRetryability::safe)});
        auto chosen = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("Tea"));
        scheduler.runUntilIdle();
        return chosen;
    }
    bool decided(const QString &name) const {
        return std::any_of(lines.begin(), lines.end(), [&name](const QString &l) {
            return l.contains(u"event=reconcileDecision") &&
                   (l + u' ').contains(QStringLiteral("decision=") + name + u' ');
        });
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeOperatorStatusRepository> repository;
    int sipWaits = 0;
    QStringList lines;
    ClientOperatorStatusController controller;
};

TEST_F(Reconciliation, TwoOrdinaryRequestsShareOneRead) {
    repository->script(Operation::loadStatus, {Answer::held()});
    auto first = controller.reconcile(false, true);
    auto second = controller.reconcile(false, true);
    scheduler.runUntilIdle();
    EXPECT_EQ(loads(), 1);
    EXPECT_FALSE(first.isCompleted());
    repository->release(Operation::loadStatus, Answer::success(server(OperatorWorkStatus::notDisturb)));
    scheduler.runUntilIdle();
    EXPECT_TRUE(first.isCompleted() && second.isCompleted());
    EXPECT_TRUE(decided(QStringLiteral("acceptAuthoritative")));
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::notDisturb);
}

TEST_F(Reconciliation, AChoiceAfterTheRequestCompletesItWithoutARead) {
    repository->script(Operation::setManualStatus, {Answer::held()});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.flushMicrotasks();
    auto request = controller.reconcile(false, true);
    auto later = controller.selectManualStatus(OperatorManualStatus::onBreak);
    repository->script(Operation::setManualStatus, {Answer::success()});
    repository->release(Operation::setManualStatus, Answer::success());
    scheduler.runUntilIdle();
    EXPECT_TRUE(request.isCompleted());
    EXPECT_EQ(loads(), 0);
    later.ignore();
    chosen.ignore();
}

TEST_F(Reconciliation, AServerBlockedIsAdoptedAtOnceAndDropsTheParkedIntent) {
    repository->script(
        Operation::setManualStatus,
        {Answer::failure(QStringLiteral("operator.session_not_ready"), VexoClientFailureRetryability::safe)});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.runUntilIdle();
    ASSERT_TRUE(controller.hasDeferredStatus());
    repository->status = server(OperatorWorkStatus::blocked);
    auto reconciled = controller.reconcile(true, false);
    scheduler.runUntilIdle();
    EXPECT_TRUE(reconciled.isCompleted());
    EXPECT_TRUE(decided(QStringLiteral("acceptAuthoritativeBlocked")));
    EXPECT_FALSE(controller.hasDeferredStatus());
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::blocked);
    // Nothing parked is left to replay on the next registration.
    repository->status = server(OperatorWorkStatus::available);
    controller.reconcile(true, false).ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(repository->count(Operation::setManualStatus), 1);
    chosen.ignore();
}

TEST_F(Reconciliation, DuringPostProcessingOnlyAMatchingAnswerIsAccepted) {
    auto requested = controller.requestPostProcessing({QStringLiteral("c1"), QStringLiteral("+7")});
    scheduler.runUntilIdle();
    ASSERT_FALSE(requested.value());  // the shown status is still unknown
    controller.applyRemoteStatus(OperatorWorkStatus::available, false);
    requested = controller.requestPostProcessing({QStringLiteral("c1"), QStringLiteral("+7")});
    scheduler.runUntilIdle();
    ASSERT_TRUE(requested.value());

    repository->status = server(OperatorWorkStatus::available);
    controller.reconcile(false, true).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(decided(QStringLiteral("ignoreDuringAutomaticPhase")));
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::postProcessing);

    repository->status = server(OperatorWorkStatus::postProcessing);
    controller.reconcile(false, true).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(decided(QStringLiteral("acceptMatchingAutomatic")));
}

TEST_F(Reconciliation, TheRemoteOfflineLatchStopsOrdinaryReadsAndEndsARecovery) {
    controller.applyRemoteStatus(OperatorWorkStatus::offline, false);
    auto ordinary = controller.reconcile(false, true);
    scheduler.runUntilIdle();
    EXPECT_TRUE(ordinary.isCompleted());
    EXPECT_EQ(loads(), 0);
    controller.reconcile(true, false).ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(decided(QStringLiteral("ignoreRemoteOfflineLatch")));
}

TEST_F(Reconciliation, TheFirstRegistrationFindingOfflineSendsAvailable) {
    repository->status = server(OperatorWorkStatus::offline);
    controller.reconcile(true, false).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(decided(QStringLiteral("replayDesired")));
    ASSERT_EQ(repository->count(Operation::setManualStatus), 1);
    EXPECT_EQ(repository->calls().back().status, OperatorManualStatus::available);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.contains(u"event=mutationQueued") && l.contains(u"owner=sipRecovery");
    }));
}

TEST_F(Reconciliation, ARecoveryReplaysTheDesireParkedForTheSipSession) {
    auto chosen = parkBreakForTheSipSession();
    ASSERT_FALSE(chosen.value());
    ASSERT_EQ(sipWaits, 1);
    repository->status = server(OperatorWorkStatus::available);
    controller.reconcile(true, false).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(decided(QStringLiteral("replayDeferred")));
    EXPECT_EQ(repository->count(Operation::setManualStatus), 2);
    EXPECT_EQ(repository->calls().back().comment, QStringLiteral("Tea"));
    EXPECT_FALSE(controller.hasDeferredStatus());
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::onBreak);
}

TEST_F(Reconciliation, ANotReadySessionOnTheLastAttemptIsSettledByWhatTheServerShows) {
    const auto notReady =
        Answer::failure(QStringLiteral("operator.session_not_ready"), VexoClientFailureRetryability::safe);
    const auto unavailable =
        Answer::failure(QStringLiteral("operator.unavailable"), VexoClientFailureRetryability::safe);
    repository->script(Operation::setManualStatus,
                       {unavailable, unavailable, unavailable, unavailable, notReady});
    repository->status =
        OperatorStatusSnapshot({.status = OperatorWorkStatus::onBreak, .comment = QStringLiteral("Tea")});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("Tea"));
    scheduler.runUntilIdle();
    EXPECT_TRUE(chosen.value());  // the server already shows the choice
    EXPECT_EQ(repository->count(Operation::setManualStatus), 5);
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(decided(QStringLiteral("convergedExhausted")));
    EXPECT_TRUE(controller.canSelectManualStatus());
    EXPECT_FALSE(controller.hasDeferredStatus());
}

TEST_F(Reconciliation, AParkedChoiceTheServerAlreadyShowsIsSettledWithoutAReplay) {
    auto chosen = parkBreakForTheSipSession();
    ASSERT_TRUE(controller.hasDeferredStatus());
    repository->status =
        OperatorStatusSnapshot({.status = OperatorWorkStatus::onBreak, .comment = QStringLiteral("Tea")});
    controller.reconcile(true, false).ignore();
    scheduler.runUntilIdle();
    EXPECT_TRUE(decided(QStringLiteral("convergedDeferred")));
    EXPECT_EQ(repository->count(Operation::setManualStatus), 1) << "nothing is sent again";
    EXPECT_FALSE(controller.hasDeferredStatus());
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::onBreak);
    chosen.ignore();
}

// A controller of its own for each case of a table.
struct Bench {
    Bench() {
        controller.attachRepository(repository, ClientOperatorStatusRetryPolicy()).ignore();
        scheduler.runUntilIdle();
    }
    bool decided(const char *name) const {
        return std::any_of(lines.begin(), lines.end(), [name](const QString &l) {
            return l.contains(u"event=reconcileDecision") &&
                   (l + u' ').contains(u"decision="_s + QString::fromLatin1(name) + u' ');
        });
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeOperatorStatusRepository> repository =
        std::make_shared<FakeOperatorStatusRepository>();
    QStringList lines;
    ClientOperatorStatusController controller{
        scheduler, {.onDiagnostic = [this](const ClientOperatorStatusDiagnostic &d) {
            lines.push_back(formatOperatorStatusDiagnostic(d));
        }}};
};

TEST(ReconciliationDuringAChoice, ARegistrationSettlesTheChoiceInFlightOnlyWhenTheServerShowsIt) {
    struct Case {
        OperatorWorkStatus server;
        const char *decision;
    };
    for (const Case &c : {Case{OperatorWorkStatus::notDisturb, "convergedProtected"},
                          Case{OperatorWorkStatus::available, "ignoreProtectedMutation"}}) {
        SCOPED_TRACE(c.decision);
        Bench b;
        b.repository->script(Operation::setManualStatus, {Answer::held()});
        auto chosen = b.controller.selectManualStatus(OperatorManualStatus::notDisturb);
        b.scheduler.runUntilIdle();
        b.repository->status = server(c.server);
        auto reconciled = b.controller.reconcile(true, false);  // the registration, while the choice is sent
        b.scheduler.runUntilIdle();
        b.repository->release(Operation::setManualStatus, Answer::success());
        b.scheduler.runUntilIdle();
        EXPECT_TRUE(reconciled.isCompleted());
        EXPECT_TRUE(b.decided(c.decision)) << b.lines.join(u'\n').toStdString();
        EXPECT_EQ(b.repository->count(Operation::setManualStatus), 1)
            << "the choice in flight is not sent again";
        EXPECT_EQ(b.controller.state().snapshot().status(), OperatorWorkStatus::notDisturb);
        chosen.ignore();
    }
}

TEST(ReconciliationOnTheLastAttempt, ANotReadySessionFailsWhenTheServerShowsAnotherStatusOrCannotSay) {
    const auto notReady =
        Answer::failure(QStringLiteral("operator.session_not_ready"), VexoClientFailureRetryability::safe);
    const auto unavailable =
        Answer::failure(QStringLiteral("operator.unavailable"), VexoClientFailureRetryability::safe);
    struct Case {
        std::optional<Answer> read;  // none: the server shows "available"
        const char *decision;
    };
    for (const Case &c :
         {Case{std::nullopt, "terminalExhausted"}, Case{unavailable, "terminalGetStatusFailure"}}) {
        SCOPED_TRACE(c.decision);
        Bench b;
        b.repository->script(Operation::setManualStatus,
                             {unavailable, unavailable, unavailable, unavailable, notReady});
        b.repository->status = server(OperatorWorkStatus::available);
        if (c.read) b.repository->script(Operation::loadStatus, {*c.read});
        auto chosen = b.controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("Tea"));
        b.scheduler.runUntilIdle();
        ASSERT_TRUE(chosen.isCompleted());
        EXPECT_FALSE(chosen.value());
        EXPECT_TRUE(b.decided(c.decision)) << b.lines.join(u'\n').toStdString();
        EXPECT_EQ(b.repository->count(Operation::setManualStatus), 5);
        EXPECT_FALSE(b.controller.hasDeferredStatus());
    }
}

}  // namespace
}  // namespace vexo
