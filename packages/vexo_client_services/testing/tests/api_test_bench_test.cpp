// The bench against the node Connect test server: steps per procedure, the log per procedure with
// every field and the abort flag, a transport opened as the session opens its own.
#include "vexo_client_services/testing/api_test_bench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_services.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;
using Json = ApiTestBench::Json;

const QString getInfo = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
const QString setStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus");

class ApiTestBenchTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }
};

TEST_P(ApiTestBenchTest, AProceduresStepsAnswerItsCallsAndItsLogHoldsEveryField) {
    ApiTestBench bench({.tls = GetParam()});
    bench.setSteps(getInfo, Json::array({{{"response", {{"name", "first"}}}}}));
    // Setting again replaces the path's steps.
    bench.setSteps(getInfo, Json::array({{{"response", {{"name", "second"}}}}}));
    api::OperatorServiceClient operators(bench.transport());
    auto info = bench.wait(operators.getInfo({}));
    ASSERT_TRUE(info.hasValue()) << async::errorText(info.error().exception).toStdString();
    EXPECT_EQ(info.value().name(), "second");

    ::vexo::v1alpha6::OperatorServiceSetStatusRequest request;
    request.set_status(::vexo::v1alpha6::OPERATOR_STATUS_ON_BREAK);
    auto set = bench.wait(operators.setStatus(request));
    ASSERT_TRUE(set.hasValue());
    const Json logged = bench.requests(setStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"status", 3}, {"comment", ""}, {"meta", Json::object()}}));
    EXPECT_EQ(logged[0]["request"], Json({{"status", "OPERATOR_STATUS_ON_BREAK"}}));
    EXPECT_EQ(logged[0]["aborted"], false);
    EXPECT_EQ(bench.requests(getInfo).size(), 1u);
}

TEST_P(ApiTestBenchTest, ACallTheClientGivesUpIsLoggedAsAborted) {
    ApiTestBench bench({.tls = GetParam()});
    bench.setSteps(getInfo, Json::array({{{"hold", true}}}));
    api::OperatorServiceClient operators(bench.transport());
    async::CancellationSignal signal;
    auto held = operators.getInfo({}, {.signal = signal});
    // Given up only once the server has the call, so the abort is what it logs.
    ASSERT_TRUE(bench.runUntil([&bench] { return bench.requests(getInfo).size() == 1; }));
    EXPECT_EQ(bench.requests(getInfo)[0]["aborted"], false);
    signal.cancel(api::ConnectException(api::ConnectCode::canceled, QStringLiteral("Given up.")));
    held = bench.wait(std::move(held));
    ASSERT_TRUE(held.hasError());
    EXPECT_EQ(async::errorText(held.error().exception), "[canceled] Given up.");
    ASSERT_TRUE(bench.runUntil([&bench] { return bench.requests(getInfo)[0]["aborted"] == true; }));
}

INSTANTIATE_TEST_SUITE_P(Transports, ApiTestBenchTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "tls" : "h2c"; });

}  // namespace
}  // namespace vexo::testing
