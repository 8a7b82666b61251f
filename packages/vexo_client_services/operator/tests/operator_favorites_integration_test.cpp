// The favourites repository against the node Connect test server (h2c): the store entry as the
// server keeps it, the requests it logs, and the conflict retry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_client_services/operator/vexo_api_operator_favorites_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;
using Policy = VexoClientRefreshPolicy;

const QString listData = QStringLiteral("/vexo.v1alpha6.OperatorService/ListData");
const QString saveData = QStringLiteral("/vexo.v1alpha6.OperatorService/SaveData");

Json entry(Json value, int revision) {
    return {
        {"response", {{"store", {{"favoriteIds", {{"value", std::move(value)}, {"revision", revision}}}}}}}};
}

Json aborted() {
    return {{"error", {{"code", "aborted"}, {"message", "Revision mismatch."}}}};
}

class OperatorFavoritesIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    template <class T>
    VexoClientResult<T> result(async::Future<VexoClientResult<T>> future) {
        auto settled = bench.wait(std::move(future));
        EXPECT_TRUE(settled.hasValue());
        return settled.value();
    }
    // The procedures the server saw, in order, without their service prefix.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const Json &logged : ApiTestBench::server().requestLog()) {
            const std::string procedure = logged.value("procedure", std::string());
            out.push_back(procedure.substr(procedure.rfind('/') + 1));
        }
        return out;
    }

    ApiTestBench bench;
    VexoApiOperatorFavoritesRepository favorites{bench.scheduler(), bench.transport(), 15s};
};

TEST_F(OperatorFavoritesIntegration, NoEntryIsTheEmptySnapshotAndTheFirstAddSavesBothFieldsAtRevisionZero) {
    bench.setSteps(saveData, Json::array({{{"response", {{"revision", 1}}}}}));
    const auto empty = result(favorites.load(Policy::networkFirst));
    ASSERT_TRUE(empty.isSuccess()) << empty.failure().toString().toStdString();
    EXPECT_EQ(empty.value(), OperatorFavoritesSnapshot());
    const auto added = result(favorites.setGroupNumberFavorite(QStringLiteral(" g1 "), true));
    ASSERT_TRUE(added.isSuccess()) << added.failure().toString().toStdString();
    EXPECT_EQ(added.value(), OperatorFavoritesSnapshot(OperatorFavoriteIds({}, {"g1"}), 1));

    EXPECT_EQ(bench.requests(listData)[0]["fields"]["dataIds"], Json::array({"favoriteIds"}));
    const Json saved = bench.requests(saveData);
    ASSERT_EQ(saved.size(), 1u);
    const Json &fields = saved[0]["fields"];
    EXPECT_EQ(fields["key"], "favoriteIds");
    EXPECT_EQ(fields["revision"], 0);
    // A Struct's fields have no order.
    EXPECT_EQ(fields["value"].size(), 2u);
    EXPECT_EQ(fields["value"]["favoriteUserIds"], Json::array());
    EXPECT_EQ(fields["value"]["favoriteGroupNumberIds"], Json::array({"g1"}));
}

TEST_F(OperatorFavoritesIntegration, StoredIdsAreReadTrimmedOnceEachAndSortedAndOtherShapesAreInvalidData) {
    bench.setSteps(listData, Json::array({entry({{"favoriteUserIds", {" B ", "a", "b", ""}}}, 3),
                                          entry({{"favoriteUserIds", "u1"}}, 4),
                                          entry({{"favoriteGroupNumberIds", {"g1", 5}}}, 4),
                                          entry(Json::object(), -1)}));
    const auto read = result(favorites.load(Policy::forceRefresh));
    ASSERT_TRUE(read.isSuccess()) << read.failure().toString().toStdString();
    EXPECT_EQ(read.value(), OperatorFavoritesSnapshot(OperatorFavoriteIds({"a", "B"}, {}), 3));

    struct Case {
        const char *name;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"a text", "Operator favorites field favoriteUserIds is not a list."},
             {"a number in the list",
              "Operator favorites field favoriteGroupNumberIds contains a non-string value."},
             {"a negative revision", "Operator favorites revision must not be negative: -1."},
         }) {
        SCOPED_TRACE(c.name);
        const auto refused = result(favorites.load(Policy::forceRefresh));
        ASSERT_TRUE(refused.isFailure());
        EXPECT_EQ(refused.failure().code(), "operator.favorites.invalid_data");
        EXPECT_EQ(refused.failure().operation(), "operator.favorites.list");
        EXPECT_THAT(refused.failure().message().toStdString(), ::testing::HasSubstr(c.message));
        EXPECT_EQ(refused.failure().retryability(), VexoClientFailureRetryability::never);
    }
    EXPECT_EQ(favorites.snapshot().revision(), 3);
}

TEST_F(OperatorFavoritesIntegration, AnAbortedSaveIsRepeatedOnceAfterAFreshRead) {
    bench.setSteps(listData, Json::array({entry({{"favoriteUserIds", {"a"}}}, 1),
                                          entry({{"favoriteUserIds", {"a", "c"}}}, 2)}));
    bench.setSteps(saveData, Json::array({aborted(), {{"response", {{"revision", 3}}}}}));
    const auto saved = result(favorites.setUserFavorite(QStringLiteral("b"), true));
    ASSERT_TRUE(saved.isSuccess()) << saved.failure().toString().toStdString();
    EXPECT_EQ(saved.value(), OperatorFavoritesSnapshot(OperatorFavoriteIds({"a", "b", "c"}, {}), 3));
    EXPECT_EQ(calls(), (std::vector<std::string>{"ListData", "SaveData", "ListData", "SaveData"}));
    const Json logged = bench.requests(saveData);
    EXPECT_EQ(logged[0]["fields"]["revision"], 1);
    EXPECT_EQ(logged[1]["fields"]["revision"], 2);
    EXPECT_EQ(logged[1]["fields"]["value"]["favoriteUserIds"], Json::array({"a", "b", "c"}));
}

TEST_F(OperatorFavoritesIntegration, ASecondConflictIsAbortedRetryableAfterReconnectAndSaysItWasTheRetry) {
    bench.setSteps(listData, Json::array({entry({{"favoriteUserIds", {"a"}}}, 1),
                                          entry({{"favoriteUserIds", {"a"}}}, 2)}));
    bench.setSteps(saveData, Json::array({aborted(), aborted()}));
    const auto refused = result(favorites.setUserFavorite(QStringLiteral("a"), false));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure().code(), "operator.favorites.aborted");
    EXPECT_EQ(refused.failure().message(), "Revision mismatch.");
    EXPECT_EQ(refused.failure().operation(), "operator.favorites.save_user");
    EXPECT_EQ(refused.failure().retryability(), VexoClientFailureRetryability::afterReconnect);
    EXPECT_EQ(refused.failure().details(),
              value::ValueMap({{QStringLiteral("conflictRetry"), value::Value(true)}}));
    EXPECT_EQ(bench.requests(saveData).size(), 2u);
}

}  // namespace
}  // namespace vexo
