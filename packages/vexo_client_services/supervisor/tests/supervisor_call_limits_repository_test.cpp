// The call-limits repository on virtual time, over the scripted transport: the load's mapping,
// the save's checks and request, the retry and retry classes, and close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using api::ConnectCode;
using api::ConnectException;
using testing::ScriptedTransport;
using ::vexo::v1alpha6::GroupServiceListLimitsResponse;
using ::vexo::v1alpha6::GroupServiceSaveLimitsRequest;
using ::vexo::v1alpha6::GroupServiceSaveLimitsResponse;

const QString listLimits = QStringLiteral("/vexo.v1alpha6.GroupService/ListLimits");
const QString saveLimits = QStringLiteral("/vexo.v1alpha6.GroupService/SaveLimits");

std::string describe(const VexoClientFailure &failure) {
    return (failure.code() + QStringLiteral(" | ") + failure.message() + QStringLiteral(" | ") +
            failure.operation() + QStringLiteral(" | ") + clientEnumName(failure.retryability()))
        .toStdString();
}

struct Stat {
    const char *id;
    int groupCalls;
    int limitCalls;
};

GroupServiceListLimitsResponse limits(std::initializer_list<Stat> stats) {
    GroupServiceListLimitsResponse response;
    for (const Stat &stat : stats) {
        auto *entry = response.add_agents();
        entry->set_key(stat.id);
        entry->mutable_value()->set_group_calls(stat.groupCalls);
        entry->mutable_value()->set_limit_calls(stat.limitCalls);
    }
    return response;
}

ConnectException refused() {
    return ConnectException(ConnectCode::unknown, QStringLiteral("stream ended: ") +
                                                      QString::fromLatin1(api::notProcessedSentence));
}

class SupervisorCallLimitsRepositoryTest : public ::testing::Test {
protected:
    template <class T>
    VexoClientResult<T> settled(async::Future<VexoClientResult<T>> &future) {
        scheduler.flushMicrotasks();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }
    VexoClientResult<SupervisorCallLimitsSnapshot> loadAnswered(const QByteArray &bytes) {
        auto load = repository.load();
        scheduler.flushMicrotasks();
        transport->last(listLimits).answerBytes(bytes);
        return settled(load);
    }
    VexoClientResult<SupervisorCallLimitsSnapshot> loadAnswered(
        const GroupServiceListLimitsResponse &response) {
        const std::string bytes = response.SerializeAsString();
        return loadAnswered(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    VexoApiSupervisorCallLimitsRepository repository{scheduler, transport, 15s};
};

TEST_F(SupervisorCallLimitsRepositoryTest, ALoadMapsCountsAndLimitsSortedAndStampedInUtc) {
    scheduler.advance(90s);
    const auto result = loadAnswered(limits({{"u2", 1, 4}, {" U1 ", 3, 0}}));
    ASSERT_TRUE(result.isSuccess()) << describe(result.failure());
    const auto &snapshot = result.value();
    ASSERT_EQ(snapshot.limits().size(), 2);
    EXPECT_EQ(snapshot.limits()[0].userId(), "U1");
    EXPECT_EQ(snapshot.limits()[0].callCount(), 3);
    EXPECT_EQ(snapshot.limits()[0].limit(), 0);
    EXPECT_EQ(snapshot.limits()[1].userId(), "u2");
    EXPECT_EQ(snapshot.limits()[1].limit(), 4);
    EXPECT_TRUE(snapshot.fetchedAt().isUtc());
    EXPECT_EQ(snapshot.fetchedAt(), scheduler.now().toUtc());
}

TEST_F(SupervisorCallLimitsRepositoryTest, CaseTwinsAndALimitBeyondInt32FailTheLoadAsUnexpected) {
    const auto twins = loadAnswered(limits({{"u1", 0, 1}, {"U1", 0, 1}}));
    ASSERT_TRUE(twins.isFailure());
    EXPECT_EQ(twins.failure().code(), "supervisor.call_limits.unexpected");
    EXPECT_THAT(twins.failure().message().toStdString(), ::testing::HasSubstr("Duplicate user id."));
    EXPECT_EQ(twins.failure().retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(twins.failure().operation(), "supervisor.call_limits.list");

    // agents { key: "u1" value { limit_calls: 2147483648 } }, a varint no int32 can hold.
    const QByteArray beyond = QByteArray::fromHex("0a0c0a0275311206088080808008");
    const auto range = loadAnswered(beyond);
    ASSERT_TRUE(range.isFailure());
    EXPECT_EQ(range.failure().code(), "supervisor.call_limits.unexpected");
    EXPECT_THAT(range.failure().message().toStdString(), ::testing::HasSubstr("(limit)"));
    EXPECT_EQ(range.failure().retryability(), VexoClientFailureRetryability::never);
}

TEST_F(SupervisorCallLimitsRepositoryTest, SaveStopsAtTheFirstBadEntryInCheckOrderAndSendsNothing) {
    struct Case {
        const char *name;
        QList<SupervisorCallLimitEntry> entries;
        const char *expected;
    };
    const char *invalidId = "supervisor.call_limits.invalid_user_id | Invalid operator id.";
    const char *duplicate = "supervisor.call_limits.duplicate_user_id | Duplicate operator id.";
    const char *invalidLimit =
        "supervisor.call_limits.invalid_limit | The limit must be a nonnegative signed int32.";
    for (const Case &c : std::initializer_list<Case>{
             {"one character", {{"a", 1}}, invalidId},
             {"bad id before a duplicate", {{"u1", 1}, {"U1", 1}, {"b", 1}}, duplicate},
             {"id before a bad limit", {{"u1", -1}, {"x", 1}}, invalidLimit},
             {"bad id after a bad limit", {{"u1", 1}, {"u2", 2147483648}, {"a", 1}}, invalidLimit},
             {"duplicate after trimming", {{" u1 ", 1}, {"U1", 1}}, duplicate},
             {"negative", {{"u1", -1}}, invalidLimit},
             {"beyond int32", {{"u1", 2147483648}}, invalidLimit},
             {"not ASCII", {{"опер", 1}}, invalidId},
         }) {
        SCOPED_TRACE(c.name);
        auto save = repository.save(c.entries);
        const auto result = settled(save);
        ASSERT_TRUE(result.isFailure());
        const VexoClientFailure &failure = result.failure();
        EXPECT_EQ((failure.code() + QStringLiteral(" | ") + failure.message()).toStdString(), c.expected);
        EXPECT_EQ(failure.operation(), "supervisor.call_limits.validate");
        EXPECT_EQ(failure.source(), "supervisor_call_limits");
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
        EXPECT_TRUE(failure.details().empty());
    }
    EXPECT_EQ(transport->count(), 0);
}

TEST_F(SupervisorCallLimitsRepositoryTest, SaveSendsTrimmedIdsInTheirOwnCaseAndAnAbsentLimitAsZero) {
    auto save = repository.save({{" User_1 ", 7}, {"u-2", std::nullopt}, {"u3", 2147483647}});
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(saveLimits), 1);
    const auto sent = transport->last(saveLimits).requestAs<GroupServiceSaveLimitsRequest>();
    ASSERT_EQ(sent.agents().size(), 3u);
    EXPECT_EQ(sent.agents().at("User_1").limit_calls(), 7);
    EXPECT_EQ(sent.agents().at("u-2").limit_calls(), 0);
    EXPECT_EQ(sent.agents().at("u3").limit_calls(), 2147483647);
    transport->last(saveLimits).answer(GroupServiceSaveLimitsResponse());
    EXPECT_TRUE(settled(save).isSuccess());

    auto empty = repository.save({});
    scheduler.flushMicrotasks();
    ASSERT_EQ(transport->count(saveLimits), 2);
    EXPECT_TRUE(transport->last(saveLimits).requestAs<GroupServiceSaveLimitsRequest>().agents().empty());
    transport->last(saveLimits).answer(GroupServiceSaveLimitsResponse());
    EXPECT_TRUE(settled(empty).isSuccess());
}

TEST_F(SupervisorCallLimitsRepositoryTest, ARefusedLoadIsRepeatedOnceAndARefusedSaveIsNot) {
    auto load = repository.load();
    auto save = repository.save({{"u1", 1}});
    scheduler.flushMicrotasks();
    transport->last(listLimits).fail(refused());
    transport->last(saveLimits).fail(refused());
    scheduler.advance(1ms);
    EXPECT_EQ(transport->count(saveLimits), 1);
    ASSERT_EQ(transport->count(listLimits), 2);
    transport->last(listLimits).answer(limits({}));
    const auto loaded = settled(load);
    ASSERT_TRUE(loaded.isSuccess());
    EXPECT_TRUE(loaded.value().limits().isEmpty());
    EXPECT_EQ(settled(save).failure().code(), "supervisor.call_limits.unknown");
    EXPECT_EQ(settled(save).failure().retryability(), VexoClientFailureRetryability::never);
}

TEST_F(SupervisorCallLimitsRepositoryTest, UnavailableIsSafeForALoadAndNeverForASave) {
    auto load = repository.load();
    auto save = repository.save({{"u1", 1}});
    scheduler.flushMicrotasks();
    transport->last(listLimits).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    transport->last(saveLimits).fail(ConnectException(ConnectCode::unavailable, QStringLiteral("down")));
    EXPECT_EQ(describe(settled(load).failure()),
              "supervisor.call_limits.unavailable | down | supervisor.call_limits.list | safe");
    EXPECT_EQ(describe(settled(save).failure()),
              "supervisor.call_limits.unavailable | down | supervisor.call_limits.save | never");
}

TEST_F(SupervisorCallLimitsRepositoryTest, ATimedOutLoadCarriesTheTimeOutText) {
    auto load = repository.load();
    scheduler.advance(15s);
    EXPECT_EQ(describe(settled(load).failure()),
              "supervisor.call_limits.deadline_exceeded | Supervisor call-limit request timed out. | "
              "supervisor.call_limits.list | safe");
}

TEST_F(SupervisorCallLimitsRepositoryTest, ACloseDuringASaveAnswersClosedWhetherTheCallThenSucceedsOrFails) {
    auto held = repository.save({{"u1", 1}});
    auto answered = repository.save({{"u2", 1}});
    scheduler.flushMicrotasks();
    transport->last(saveLimits).answer(GroupServiceSaveLimitsResponse());
    repository.close().ignore();
    const char *closed =
        "supervisor.call_limits.closed | Supervisor call-limit repository is closed. | "
        "supervisor.call_limits.lifecycle | never";
    EXPECT_EQ(describe(settled(held).failure()), closed);
    EXPECT_EQ(describe(settled(answered).failure()), closed);
    auto later = repository.save({{"u1", 1}});
    EXPECT_EQ(describe(settled(later).failure()), closed);
    EXPECT_EQ(transport->count(), 2);
}

TEST(SupervisorCallLimitsRepository, ATimeOutThatIsNotPositiveIsRefused) {
    async::FakeScheduler scheduler;
    auto transport = std::make_shared<ScriptedTransport>(scheduler);
    try {
        VexoApiSupervisorCallLimitsRepository repository(scheduler, transport, 0s);
        ADD_FAILURE() << "nothing thrown";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("requestTimeout"));
        EXPECT_EQ(error.message(), "Must be positive.");
    }
}

}  // namespace
}  // namespace vexo
