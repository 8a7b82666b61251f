// The request pattern over the real transport: against the Connect test server, and against an
// HTTP/2 peer that sends GOAWAY below a stream it has not taken up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_client_services/tests/http2_peer.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using vexo::testing::ConnectTestServer;
using Json = ConnectTestServer::Json;
using GetInfoResponse = ::vexo::v1alpha6::OperatorServiceGetInfoResponse;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

// A repository that reads the operator's user id, closed-first or mapping the error unchanged.
class TestProfileRepository {
public:
    TestProfileRepository(async::Scheduler &scheduler, std::shared_ptr<api::ConnectTransport> transport,
                          bool closedFirst, async::Duration timeout = 15s)
        : closedFirst_(closedFirst),
          core_(scheduler, {.transport = transport,
                            .requestTimeout = timeout,
                            .timeoutReason = QStringLiteral("Test profile request timed out."),
                            .closeReason = QStringLiteral("Test profile repository closed."),
                            .closedFailure = VexoClientClosedFailures::operatorProfile(),
                            .retryClass = VexoClientRetryClasses::operatorReads()}),
          stub_(std::move(transport)) {}

    async::Future<VexoClientResult<QString>> load() {
        auto stub = stub_;
        return core_.run(
            {.operation = QStringLiteral("operator.load_profile"),
             .refusedStreamRetry = true,
             .closedFirst = closedFirst_},
            [this, stub](api::ConnectCallOptions options) {
                ++attempts_;
                return stub.getInfo({}, std::move(options));
            },
            [](const GetInfoResponse &response) { return QString::fromStdString(response.user_id()); });
    }
    async::Future<void> close() { return core_.close(); }
    int attempts() const { return attempts_; }

private:
    bool closedFirst_;
    VexoRepositoryCore core_;
    api::OperatorServiceClient stub_;
    int attempts_ = 0;
};

std::string describe(const async::Future<VexoClientResult<QString>> &future) {
    if (!future.isCompleted()) return "<pending>";
    if (future.hasError()) return "<failed> " + async::errorText(future.error().exception).toStdString();
    const auto &result = future.value();
    if (result.isSuccess()) return "ok " + result.value().toStdString();
    return (result.failure().code() + " | " + result.failure().message() + " | " +
            clientEnumName(result.failure().retryability()))
        .toStdString();
}

class RepositoryRequestIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new ConnectTestServer;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->setScenario(Json::object());
        server_->takeRequestLog();
    }

    std::shared_ptr<api::ConnectTransport> transport(const QString &base) {
        return api::createVexoApiTransport(scheduler_, QUrl(base), {});
    }

    async::QtScheduler scheduler_;
    static inline ConnectTestServer *server_ = nullptr;
};

TEST_F(RepositoryRequestIntegration, ACloseWhileTheServerWaitsAnswersAtOnceAndAbortsTheCall) {
    struct Case {
        bool closedFirst;
        std::string expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {true, "operator.closed | Operator profile repository is closed. | never"},
             {false, "operator.canceled | Test profile repository closed. | never"}}) {
        SCOPED_TRACE(c.closedFirst);
        SetUp();
        server_->addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                          Json::array({{{"response", {{"userId", "u1"}}}, {"delayMs", 1000}}}));
        TestProfileRepository repository(scheduler_, transport(server_->h2cBaseUrl()), c.closedFirst);
        QElapsedTimer clock;
        clock.start();
        auto result = repository.load();
        ASSERT_TRUE(runUntil([&] { return server_->requestLog().size() == 1; }));
        runUntil([] { return false; }, 100ms);
        repository.close().ignore();
        ASSERT_TRUE(runUntil([&] { return result.isCompleted(); }));
        EXPECT_LT(clock.elapsed(), 900);
        EXPECT_EQ(describe(result), c.expected);
        EXPECT_TRUE(runUntil([&] { return server_->requestLog().at(0).value("aborted", false); }, 5s));
    }
}

TEST_F(RepositoryRequestIntegration, AShortTimeOutEndsTheCallWithDeadlineExceeded) {
    server_->addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                      Json::array({{{"response", {{"userId", "u1"}}}, {"delayMs", 1000}}}));
    TestProfileRepository repository(scheduler_, transport(server_->h2cBaseUrl()), false, 200ms);
    auto result = repository.load();
    ASSERT_TRUE(runUntil([&] { return result.isCompleted(); }));
    EXPECT_EQ(describe(result), "operator.deadline_exceeded | Test profile request timed out. | safe");
    EXPECT_EQ(repository.attempts(), 1);
}

TEST_F(RepositoryRequestIntegration, AnAnswerIsMapped) {
    server_->addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                      Json::array({{{"response", {{"userId", "u7"}}}}}));
    TestProfileRepository repository(scheduler_, transport(server_->h2cBaseUrl()), false);
    auto result = repository.load();
    ASSERT_TRUE(runUntil([&] { return result.isCompleted(); }));
    EXPECT_EQ(describe(result), "ok u7");
}

TEST_F(RepositoryRequestIntegration, AStreamRefusedByGoawayTwiceIsAnUnknownFailureAfterTwoAttempts) {
    // Of every two streams it holds on a connection, this peer answers the first and sends GOAWAY
    // below the second.
    testing::Http2Peer peer({QStringLiteral("--mode"), QStringLiteral("goaway-second")});
    auto shared = transport(peer.baseUrl());
    // Each attempt goes second on its connection: a filler stream is opened just before it.
    int fillers = 0;
    auto stub = api::OperatorServiceClient(shared);
    VexoRepositoryCore core(scheduler_, {.transport = shared,
                                         .requestTimeout = 15s,
                                         .timeoutReason = QStringLiteral("Test profile request timed out."),
                                         .closeReason = QStringLiteral("Test profile repository closed."),
                                         .closedFailure = VexoClientClosedFailures::operatorProfile(),
                                         .retryClass = VexoClientRetryClasses::operatorReads()});
    int attempts = 0;
    auto result = core.run(
        {.operation = QStringLiteral("operator.load_profile"), .refusedStreamRetry = true},
        [&](api::ConnectCallOptions options) {
            ++attempts;
            ++fillers;
            shared->unary(QStringLiteral("/filler"), QByteArray()).ignore();
            return stub.getInfo({}, std::move(options));
        },
        [](const GetInfoResponse &response) { return QString::fromStdString(response.user_id()); });
    ASSERT_TRUE(runUntil([&] { return result.isCompleted(); }));
    const VexoClientFailure &failure = result.value().failure();
    EXPECT_EQ(failure.code(), "operator.unknown");
    EXPECT_THAT(failure.message().toStdString(), ::testing::HasSubstr(api::notProcessedSentence));
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::afterReconnect);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(peer.count(QStringLiteral("session")), 2);
    EXPECT_EQ(peer.count(QStringLiteral("stream")), 4);
}

}  // namespace
}  // namespace vexo
