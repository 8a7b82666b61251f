// The request pattern on virtual time, through small test repositories over a scripted call.
#include "vexo_client_services/vexo_repository_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_api/http2/http2_stream.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_services/testing/scripted_call.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using Retry = VexoClientFailureRetryability;

// A list of user ids that refuses two equal in canonical form, as the models do.
struct UserIds {
    explicit UserIds(QStringList ids) : ids(std::move(ids)) {
        requireUniqueCanonicalIds(
            this->ids, [](const QString &id) { return id; }, QStringLiteral("users"),
            QStringLiteral("Duplicate user id."));
    }
    QStringList ids;
};

// The two shapes of step 9, each as the repositories that use it: the call-limits repository
// (closed first, its save a mutation without the refused-stream retry) and the group-number one.
struct Variant {
    const char *name;
    VexoClientClosedFailure closedFailure;
    VexoClientRetryClass retryClass;
    const char *closeReason;
    const char *timeoutReason;
    bool closedFirst;
};

Variant callLimitsLike() {
    return {"closedFirst",
            VexoClientClosedFailures::supervisorCallLimits(),
            VexoClientRetryClasses::supervisorCallLimits(),
            "Supervisor call-limit repository closed.",
            "Supervisor call-limit request timed out.",
            true};
}

Variant groupNumbersLike() {
    return {"mapError",
            VexoClientClosedFailures::supervisorGroupNumbers(),
            VexoClientRetryClasses::supervisorGroupNumbers(),
            "Supervisor group-number repository closed.",
            "Supervisor group-number request timed out.",
            false};
}

class TestRepository {
public:
    TestRepository(async::Scheduler &scheduler, Variant variant,
                   std::optional<async::CancellationSignal> cancellation = {})
        : variant_(variant),
          core_(scheduler, {.transport = nullptr,
                            .requestTimeout = 15s,
                            .timeoutReason = QString::fromLatin1(variant.timeoutReason),
                            .closeReason = QString::fromLatin1(variant.closeReason),
                            .closedFailure = variant.closedFailure,
                            .retryClass = variant.retryClass,
                            .cancellation = std::move(cancellation)}),
          calls_(scheduler) {}

    async::Future<VexoClientResult<UserIds>> list(bool recheck = true) {
        return core_.run({.operation = QStringLiteral("test.list"),
                          .refusedStreamRetry = true,
                          .closedFirst = variant_.closedFirst,
                          .recheckClosedAfterResponse = recheck},
                         calls_.call(), [](const QStringList &ids) { return UserIds(ids); });
    }
    async::Future<VexoClientResult<void>> save(bool mutationFlag) {
        return core_.run({.operation = QStringLiteral("test.save"),
                          .mutation = mutationFlag,
                          .closedFirst = variant_.closedFirst},
                         calls_.call(), [](const QStringList &) {});
    }
    async::Future<void> close() { return core_.close(); }

    testing::ScriptedCall<QStringList> &calls() { return calls_; }
    VexoRepositoryCore &core() { return core_; }

private:
    Variant variant_;
    VexoRepositoryCore core_;
    testing::ScriptedCall<QStringList> calls_;
};

// How a result reads, for tables: "ok <ids>" or "<code> | <message> | <retryability>".
template <class T>
std::string describe(const async::Future<VexoClientResult<T>> &future) {
    if (!future.isCompleted()) return "<pending>";
    if (future.hasError())
        return "<failed future> " + async::errorText(future.error().exception).toStdString();
    const VexoClientResult<T> &result = future.value();
    if (result.isSuccess()) {
        if constexpr (std::is_void_v<T>) {
            return "ok";
        } else {
            return "ok " + result.value().ids.join(QLatin1Char(',')).toStdString();
        }
    }
    const VexoClientFailure &failure = result.failure();
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            clientEnumName(failure.retryability()))
        .toStdString();
}

ConnectException refused() {
    return ConnectException(ConnectCode::unknown, QStringLiteral("stream ended: ") +
                                                      QString::fromLatin1(api::notProcessedSentence));
}

TEST(VexoRepositoryCore, AClosedRepositoryAnswersItsClosedFailureWithoutACall) {
    for (const Variant &variant : {callLimitsLike(), groupNumbersLike()}) {
        SCOPED_TRACE(variant.name);
        async::FakeScheduler scheduler;
        TestRepository repository(scheduler, variant);
        EXPECT_THAT(repository.close(), async::testing::IsPending());
        scheduler.runUntilIdle();
        auto result = repository.list();
        auto saved = repository.save(true);
        scheduler.runUntilIdle();
        EXPECT_EQ(repository.calls().count(), 0);
        const VexoClientFailure &failure = result.value().failure();
        EXPECT_EQ(failure.toString(), variant.closedFailure.failure().toString());
        EXPECT_EQ(failure.retryability(), Retry::never);
        EXPECT_TRUE(failure.details().empty());
        EXPECT_EQ(describe(saved), describe(result));
    }
}

TEST(VexoRepositoryCore, ACallInFlightWhenTheRepositoryClosesEndsAtOnceAsItsVariantSays) {
    struct Case {
        Variant variant;
        std::string expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {callLimitsLike(),
              "supervisor.call_limits.closed | Supervisor call-limit repository is closed. | never"},
             {groupNumbersLike(),
              "supervisor.group_numbers.canceled | Supervisor group-number repository closed. | never"}}) {
        SCOPED_TRACE(c.variant.name);
        async::FakeScheduler scheduler;
        TestRepository repository(scheduler, c.variant);
        auto result = repository.list();
        scheduler.advance(1s);
        ASSERT_EQ(repository.calls().count(), 1);
        auto closed = repository.close();
        auto again = repository.close();
        scheduler.runUntilIdle();
        EXPECT_EQ(describe(result), c.expected);
        EXPECT_EQ(repository.calls().attempt(0).failedAt, 1s);  // at close, not at the deadline
        EXPECT_EQ(scheduler.elapsed(), 1s);
        EXPECT_THAT(closed, async::testing::Completes());
        EXPECT_THAT(again, async::testing::Completes());
    }
}

TEST(VexoRepositoryCore, AResponseThatArrivesBeforeCloseButIsHandledAfterItIsDropped) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto result = repository.list();
    auto unchecked = repository.list(/*recheck=*/false);
    scheduler.advance(0s);
    repository.calls().attempt(0).completer.complete(QStringList{"a"});
    repository.calls().attempt(1).completer.complete(QStringList{"b"});
    // The continuations run as microtasks, after the close made in this same turn.
    repository.close().ignore();
    scheduler.runUntilIdle();
    EXPECT_EQ(describe(result),
              "supervisor.group_numbers.closed | Supervisor group-number repository is closed. | never");
    EXPECT_EQ(describe(unchecked), "ok b");
}

TEST(VexoRepositoryCore, TheDeadlineFallsExactlyAtTheRequestTimeout) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto result = repository.list();
    scheduler.advance(15s - 1us);
    EXPECT_EQ(describe(result), "<pending>");
    scheduler.advance(1us);
    EXPECT_EQ(
        describe(result),
        "supervisor.group_numbers.deadline_exceeded | Supervisor group-number request timed out. | safe");
}

TEST(VexoRepositoryCore, AParentDueEarlierThanTheTimeoutSetsTheDeadline) {
    async::FakeScheduler scheduler;
    auto parent = async::CancellationSignal::withDeadline(
        scheduler, 5s,
        std::make_exception_ptr(ConnectException(ConnectCode::deadlineExceeded, "Session ends.")));
    TestRepository repository(scheduler, groupNumbersLike(), parent);
    auto result = repository.list();
    scheduler.runUntilIdle();
    ASSERT_EQ(repository.calls().count(), 1);
    EXPECT_EQ(repository.calls().attempt(0).options.signal->deadline(), 5s);
    EXPECT_EQ(repository.calls().attempt(0).failedAt, 5s);
    EXPECT_EQ(describe(result), "supervisor.group_numbers.deadline_exceeded | Session ends. | safe");
}

TEST(VexoRepositoryCore, ARefusedStreamIsTriedOnceMoreUnderADeadlineOfItsOwn) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto result = repository.list();
    scheduler.advance(3s);
    repository.calls().fail(refused());
    scheduler.advance(2s);
    ASSERT_EQ(repository.calls().count(), 2);
    EXPECT_EQ(repository.calls().attempt(1).startedAt, 3s);
    EXPECT_EQ(repository.calls().attempt(1).options.signal->deadline(), 18s);
    EXPECT_FALSE(repository.calls().attempt(0).options.signal ==
                 *repository.calls().attempt(1).options.signal);
    repository.calls().answer({"u1", "u2"});
    scheduler.runUntilIdle();
    EXPECT_EQ(describe(result), "ok u1,u2");
    EXPECT_EQ(repository.calls().count(), 2);
}

TEST(VexoRepositoryCore, AFinishedAttemptEndsItsDeadlineAtOnce) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto answered = repository.list();
    auto failed = repository.list();
    scheduler.advance(1s);
    EXPECT_EQ(scheduler.pendingTimers(), 2u);
    repository.calls().attempt(0).completer.complete(QStringList{"a"});
    repository.calls().attempt(1).completer.completeError(
        std::make_exception_ptr(ConnectException(ConnectCode::notFound, "gone")));
    scheduler.advance(0s);
    EXPECT_EQ(describe(answered), "ok a");
    EXPECT_EQ(describe(failed), "supervisor.group_numbers.not_found | gone | never");
    EXPECT_TRUE(repository.calls().attempt(0).options.signal->isCancelled());
    EXPECT_TRUE(repository.calls().attempt(1).options.signal->isCancelled());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(VexoRepositoryCore, TheSecondRefusalIsTheAnswerAndOtherErrorsAreNotRetried) {
    struct Case {
        const char *name;
        std::vector<ConnectException> errors;
        int calls;
        std::string expected;
    };
    const QString sentence = refused().message();
    for (const Case &c : std::initializer_list<Case>{
             {"refused twice",
              {refused(), refused()},
              2,
              "supervisor.group_numbers.unknown | " + sentence.toStdString() + " | afterReconnect"},
             {"unavailable",
              {ConnectException(ConnectCode::unavailable, "down")},
              1,
              "supervisor.group_numbers.unavailable | down | safe"},
             {"unknown without the sentence",
              {ConnectException(ConnectCode::unknown, "reset")},
              1,
              "supervisor.group_numbers.unknown | reset | afterReconnect"}}) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        TestRepository repository(scheduler, groupNumbersLike());
        auto result = repository.list();
        for (const ConnectException &error : c.errors) {
            scheduler.advance(0s);
            repository.calls().fail(error);
        }
        scheduler.runUntilIdle();
        EXPECT_EQ(repository.calls().count(), c.calls);
        EXPECT_EQ(describe(result), c.expected);
    }
}

TEST(VexoRepositoryCore, TheMutationFlagMakesEveryFailureNeverRetryable) {
    struct Case {
        const char *name;
        bool mutationFlag;
        std::string expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"call-limit save", true, "supervisor.call_limits.unavailable | down | never"},
             {"save mapped by its class", false, "supervisor.call_limits.unavailable | down | safe"}}) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        TestRepository repository(scheduler, callLimitsLike());
        auto result = repository.save(c.mutationFlag);
        scheduler.advance(0s);
        repository.calls().fail(ConnectException(ConnectCode::unavailable, "down"));
        scheduler.runUntilIdle();
        EXPECT_EQ(describe(result), c.expected);
        EXPECT_EQ(repository.calls().count(), 1);  // no refused-stream retry for this save
    }
}

TEST(VexoRepositoryCore, AMutationThatSucceedsAnswersTheSuccessWithoutValue) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, callLimitsLike());
    auto result = repository.save(true);
    scheduler.advance(0s);
    repository.calls().answer({});
    scheduler.runUntilIdle();
    EXPECT_EQ(describe(result), "ok");
}

TEST(VexoRepositoryCore, AnErrorWithoutAMessageIsDescribedByItsTextForm) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto result = repository.list();
    scheduler.advance(0s);
    repository.calls().fail(ConnectException(ConnectCode::unavailable, QString()));
    scheduler.runUntilIdle();
    EXPECT_EQ(describe(result), "supervisor.group_numbers.unavailable | [unavailable] | safe");
}

TEST(VexoRepositoryCore, AResponseTheModelRefusesIsAnUnexpectedFailureWithTheModelsText) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    auto result = repository.list();
    scheduler.advance(0s);
    repository.calls().answer({"a", " A "});
    scheduler.runUntilIdle();
    const VexoClientFailure &failure = result.value().failure();
    EXPECT_EQ(failure.code(), "supervisor.group_numbers.unexpected");
    EXPECT_EQ(failure.retryability(), Retry::never);
    EXPECT_EQ(failure.message(), ArgumentError("Duplicate user id.", "users").toString());
    EXPECT_EQ(failure.causeText(), failure.message());
    EXPECT_EQ(failure.operation(), "test.list");
    EXPECT_EQ(failure.source(), "supervisor_group_numbers");
}

TEST(VexoRepositoryCore, AValidationFailureStopsTheRequestBeforeAnyCall) {
    async::FakeScheduler scheduler;
    VexoRepositoryCore core(scheduler, {.transport = nullptr,
                                        .requestTimeout = 15s,
                                        .timeoutReason = "Test request timed out.",
                                        .closeReason = "Test repository closed.",
                                        .closedFailure = VexoClientClosedFailures::supervisorTasks(),
                                        .retryClass = VexoClientRetryClasses::supervisorTasks()});
    testing::ScriptedCall<QStringList> calls(scheduler);
    auto result = core.run({.operation = "supervisor.tasks.save",
                            .validate =
                                [] {
                                    return std::optional<VexoClientFailure>(
                                        VexoClientFailure("supervisor.tasks.invalid_task_id", "Bad id.",
                                                          "supervisor.tasks.save", "supervisor_tasks"));
                                }},
                           calls.call(), [](const QStringList &) {});
    scheduler.runUntilIdle();
    EXPECT_EQ(calls.count(), 0);
    EXPECT_EQ(result.value().failure().code(), "supervisor.tasks.invalid_task_id");
}

TEST(VexoRepositoryCore, CloseCancelsOnceRunsTheOwnStepsOnceAndCompletesEveryCaller) {
    async::FakeScheduler scheduler;
    TestRepository repository(scheduler, groupNumbersLike());
    int ownSteps = 0;
    async::Completer<void> ownDone;
    auto first = repository.core().close([&] {
        ++ownSteps;
        EXPECT_TRUE(repository.core().isClosed());
        return ownDone.future();
    });
    auto second = repository.core().close([&] {
        ++ownSteps;
        return async::Future<void>::completed();
    });
    scheduler.runUntilIdle();
    EXPECT_TRUE(repository.core().cancellation().isCancelled());
    EXPECT_EQ(async::errorText(repository.core().cancellation().reason()),
              "[canceled] Supervisor group-number repository closed.");
    EXPECT_THAT(first, async::testing::IsPending());
    EXPECT_THAT(second, async::testing::IsPending());
    ownDone.complete();
    scheduler.runUntilIdle();
    EXPECT_THAT(first, async::testing::Completes());
    EXPECT_THAT(second, async::testing::Completes());
    EXPECT_EQ(ownSteps, 1);
}

}  // namespace
}  // namespace vexo
