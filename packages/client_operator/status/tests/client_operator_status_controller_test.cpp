#include "client_operator/status/client_operator_status_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "client_operator/testing/fake_operator_status_repository.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Operation = FakeOperatorStatusRepository::Operation;
using Answer = FakeOperatorStatusAnswer;
using Safe = VexoClientFailureRetryability;

class StatusController : public ::testing::Test {
protected:
    StatusController()
        : scheduler(DateTime::utc(2026, 1, 5, 9)),
          repository(std::make_shared<FakeOperatorStatusRepository>()),
          controller(scheduler,
                     {.onFailure = [this](const VexoClientFailure &f) { failures.push_back(f.code()); },
                      .onMandatoryStatusFailure =
                          [this](ClientOperatorStatusIntentOwner owner, const VexoClientFailure &f) {
                              mandatory.push_back(clientEnumName(owner) + u':' + f.code());
                          },
                      .onSipRegistrationWait = [this](const VexoClientFailure &) { ++sipWaits; },
                      .onDiagnostic =
                          [this](const ClientOperatorStatusDiagnostic &d) {
                              lines.push_back(formatOperatorStatusDiagnostic(d));
                              if (throwingSink) throw std::runtime_error("sink");
                          },
                      .random = scriptedRandom({0.5})}) {}

    void attach() {
        auto attached = controller.attachRepository(repository, ClientOperatorStatusRetryPolicy());
        scheduler.flushMicrotasks();
        ASSERT_TRUE(attached.isCompleted());
    }
    // Sets the shown status through a confirmed choice.
    void show(OperatorManualStatus status, std::optional<QString> comment = {}) {
        auto chosen = controller.selectManualStatus(status, comment);
        scheduler.flushMicrotasks();
        ASSERT_TRUE(chosen.isCompleted() && chosen.value());
    }
    int sets() const { return repository->count(Operation::setManualStatus); }
    bool linesHold(const QString &part) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&part](const QString &l) { return l.contains(part); });
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakeOperatorStatusRepository> repository;
    QStringList failures;
    QStringList mandatory;
    int sipWaits = 0;
    QStringList lines;
    bool throwingSink = false;
    ClientOperatorStatusController controller;
};

TEST_F(StatusController, ChoosingTheShownStatusAnswersWithoutTheServerAndBeginsANewIntent) {
    attach();
    show(OperatorManualStatus::onBreak, QStringLiteral("Lunch"));  // intent 1, sent
    ASSERT_EQ(sets(), 1);
    auto same = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral(" Lunch "));
    ASSERT_TRUE(same.isCompleted());
    EXPECT_TRUE(same.value());
    scheduler.runUntilIdle();
    EXPECT_EQ(sets(), 1);
    // The answered choice took intent 2, so the next one sent is intent 3.
    show(OperatorManualStatus::available);
    EXPECT_TRUE(linesHold(QStringLiteral("INFO event=mutationQueued generation=1 intentId=3 ")));
}

TEST_F(StatusController, OfTwoQuickChoicesOnlyTheSecondIsSent) {
    attach();
    auto first = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("  Lunch "));
    auto second = controller.selectManualStatus(OperatorManualStatus::notDisturb, QStringLiteral("ignored"));
    scheduler.runUntilIdle();
    EXPECT_FALSE(first.value());
    EXPECT_TRUE(second.value());
    ASSERT_EQ(sets(), 1);
    EXPECT_EQ(repository->calls().back().status, OperatorManualStatus::notDisturb);
    EXPECT_EQ(repository->calls().back().comment, std::nullopt);
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::notDisturb);
    EXPECT_FALSE(controller.state().commandPending());
}

TEST_F(StatusController, AChoiceBeforeTheFirstAttachIsSentRightAfterIt) {
    auto chosen = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral(" Lunch "));
    scheduler.runUntilIdle();
    EXPECT_FALSE(chosen.value());
    EXPECT_TRUE(controller.hasDeferredStatus());
    EXPECT_TRUE(linesHold(QStringLiteral("WARNING event=mutationDeferred decision=waitForRepository")));
    EXPECT_EQ(lines.first(),
              QStringLiteral("[operator][status] 2026-01-05T09:00:00.000Z INFO event=mutationQueued "
                             "generation=0 intentId=1 maxAttempts=5 owner=operator sequence=1 "
                             "target=onBreak"));

    repository->script(Operation::loadQueuePostProcessing, {Answer::held()});
    auto attached = controller.attachRepository(repository, ClientOperatorStatusRetryPolicy());
    scheduler.runUntilIdle();
    EXPECT_FALSE(attached.isCompleted());
    EXPECT_TRUE(controller.state().loading());
    ASSERT_EQ(sets(), 1);
    EXPECT_EQ(repository->calls().back().comment, QStringLiteral("Lunch"));
    EXPECT_FALSE(controller.hasDeferredStatus());
    repository->release(Operation::loadQueuePostProcessing, Answer::success());
    scheduler.runUntilIdle();
    EXPECT_TRUE(attached.isCompleted());
    EXPECT_FALSE(controller.state().loading());
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::onBreak);
}

TEST_F(StatusController, ANeverRetryableFailureIsTriedOnceAndEndsTheSession) {
    attach();
    repository->script(Operation::setManualStatus, {Answer::failure(QStringLiteral("operator.denied"))});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.runUntilIdle();
    EXPECT_FALSE(chosen.value());
    EXPECT_EQ(sets(), 1);
    EXPECT_EQ(failures, QStringList{QStringLiteral("operator.denied")});
    EXPECT_EQ(mandatory, QStringList{QStringLiteral("operator:operator.denied")});
    EXPECT_FALSE(controller.canSelectManualStatus());
    // The choice failed for good, so the menu shows the last confirmed one again.
    EXPECT_EQ(controller.state().selectedManualStatus(), OperatorManualStatus::available);
    auto later = controller.selectManualStatus(OperatorManualStatus::onBreak);
    scheduler.runUntilIdle();
    EXPECT_FALSE(later.value());
    EXPECT_EQ(sets(), 1);
}

TEST_F(StatusController, ASafeFailureIsTriedFiveTimesWithDoublingWaits) {
    attach();
    const auto unavailable = Answer::failure(QStringLiteral("operator.unavailable"), Safe::safe);
    repository->script(Operation::setManualStatus,
                       {unavailable, unavailable, unavailable, unavailable, unavailable});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.flushMicrotasks();
    EXPECT_EQ(sets(), 1);
    for (const auto wait : {1s, 2s, 4s, 8s}) {
        scheduler.advance(wait - 1us);
        const int before = sets();
        scheduler.advance(1us);
        EXPECT_EQ(sets(), before + 1) << wait.count();
    }
    scheduler.runUntilIdle();
    EXPECT_FALSE(chosen.value());
    EXPECT_EQ(sets(), 5);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(mandatory, QStringList{QStringLiteral("operator:operator.unavailable")});
    EXPECT_TRUE(linesHold(QStringLiteral("decision=attemptsExhausted")));
    EXPECT_FALSE(controller.canSelectManualStatus());
}

TEST_F(StatusController, ANewerChoiceEndsTheOlderRetryWaitAtOnce) {
    attach();
    repository->script(Operation::setManualStatus,
                       {Answer::failure(QStringLiteral("operator.unavailable"), Safe::safe)});
    auto older = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.flushMicrotasks();
    ASSERT_EQ(sets(), 1);
    auto newer = controller.selectManualStatus(OperatorManualStatus::onBreak);
    scheduler.advance(1ms);
    EXPECT_EQ(sets(), 2);
    EXPECT_EQ(repository->calls().back().status, OperatorManualStatus::onBreak);
    ASSERT_TRUE(older.isCompleted() && newer.isCompleted());
    EXPECT_FALSE(older.value());
    EXPECT_TRUE(newer.value());
}

TEST_F(StatusController, SessionNotReadyParksTheDesireAndTellsTheHostOnce) {
    attach();
    repository->script(Operation::setManualStatus,
                       {Answer::failure(QStringLiteral("operator.session_not_ready"), Safe::safe)});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::onBreak, QStringLiteral("Tea"));
    scheduler.runUntilIdle();
    EXPECT_FALSE(chosen.value());
    EXPECT_EQ(sipWaits, 1);
    EXPECT_TRUE(controller.hasDeferredStatus());
    EXPECT_TRUE(linesHold(QStringLiteral("decision=waitForSipRegistration")));
    auto next = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.runUntilIdle();
    EXPECT_FALSE(next.value());
    EXPECT_EQ(sets(), 1);
    EXPECT_EQ(sipWaits, 1);
}

TEST_F(StatusController, PostProcessingIsRefusedFromStatusesOutsideWork) {
    attach();
    for (const auto status :
         {OperatorWorkStatus::onBreak, OperatorWorkStatus::blocked, OperatorWorkStatus::unknown}) {
        controller.applyRemoteStatus(status, false);
        auto requested = controller.requestPostProcessing({QStringLiteral("c1"), QStringLiteral("+7")});
        scheduler.runUntilIdle();
        EXPECT_FALSE(requested.value()) << clientEnumName(status).toStdString();
    }
    controller.applyRemoteStatus(OperatorWorkStatus::offline, false);
    auto offline = controller.requestPostProcessing({QStringLiteral("c1"), QStringLiteral("+7")});
    controller.applyRemoteStatus(OperatorWorkStatus::available, false);
    auto available = controller.requestPostProcessing({QStringLiteral("c1"), QStringLiteral("+7")});
    scheduler.runUntilIdle();
    EXPECT_FALSE(offline.value());
    EXPECT_TRUE(available.value());
    EXPECT_EQ(repository->count(Operation::setPostProcessing), 1);
}

TEST_F(StatusController, ARestoreWaitsBehindThePendingChoiceOfTheOperator) {
    attach();
    repository->script(Operation::setManualStatus, {Answer::held()});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.flushMicrotasks();
    auto restored = controller.restoreManualStatus(std::nullopt, OperatorWorkStatus::available);
    ASSERT_TRUE(restored.isCompleted());
    EXPECT_FALSE(restored.value());
    repository->release(Operation::setManualStatus, Answer::success());
    scheduler.runUntilIdle();
    EXPECT_TRUE(chosen.value());
    EXPECT_EQ(sets(), 1);
}

TEST_F(StatusController, ARemoteOfflineLatchesUntilAnotherRemoteStatus) {
    attach();
    controller.applyRemoteStatus(OperatorWorkStatus::offline, true);
    EXPECT_FALSE(controller.canSelectManualStatus());
    auto refused = controller.selectManualStatus(OperatorManualStatus::onBreak);
    ASSERT_TRUE(refused.isCompleted());
    EXPECT_FALSE(refused.value());
    controller.applyRemoteStatus(OperatorWorkStatus::onBreak, true, QStringLiteral(" Meeting "));
    EXPECT_TRUE(controller.canSelectManualStatus());
    EXPECT_EQ(controller.state().selectedManualStatus(), OperatorManualStatus::onBreak);
    EXPECT_EQ(controller.lastManualComment(), QStringLiteral("Meeting"));
    EXPECT_EQ(sets(), 0);
}

TEST_F(StatusController, ADetachDropsTheRunningAnswerAndTheNextAttachReplaysWithItsAttempts) {
    attach();
    repository->script(Operation::setManualStatus, {Answer::held()});
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.flushMicrotasks();
    controller.detachRepository();
    EXPECT_TRUE(controller.hasDeferredStatus());
    repository->release(Operation::setManualStatus, Answer::success());
    scheduler.runUntilIdle();
    EXPECT_FALSE(chosen.value());
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::unknown);

    auto next = std::make_shared<FakeOperatorStatusRepository>();
    controller.attachRepository(next, ClientOperatorStatusRetryPolicy()).ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(next->count(Operation::setManualStatus), 1);
    EXPECT_EQ(controller.state().snapshot().status(), OperatorWorkStatus::notDisturb);
    EXPECT_TRUE(linesHold(QStringLiteral("INFO event=mutationSucceeded")));
    EXPECT_TRUE(linesHold(QStringLiteral("attempt=2")));  // the first attempt was made on the old session
}

TEST_F(StatusController, ASinkThatThrowsLeavesTheControllerWorking) {
    throwingSink = true;
    attach();
    auto chosen = controller.selectManualStatus(OperatorManualStatus::notDisturb);
    scheduler.runUntilIdle();
    EXPECT_TRUE(chosen.value());
    EXPECT_FALSE(lines.isEmpty());
}

TEST_F(StatusController, AfterDisposeNothingIsPublishedAndAttachThrows) {
    attach();
    int published = 0;
    async::Lifetime lifetime;
    controller.states().listen(lifetime, [&published](const ClientOperatorStatusState &) { ++published; });
    scheduler.flushMicrotasks();
    EXPECT_EQ(published, 1);  // the latest state, replayed
    controller.dispose();
    controller.applyRemoteStatus(OperatorWorkStatus::onBreak, true);
    auto refused = controller.selectManualStatus(OperatorManualStatus::onBreak);
    scheduler.runUntilIdle();
    EXPECT_FALSE(refused.value());
    EXPECT_EQ(published, 1);
    EXPECT_THROW(controller.attachRepository(repository, ClientOperatorStatusRetryPolicy()), StateError);
}

}  // namespace
}  // namespace vexo
