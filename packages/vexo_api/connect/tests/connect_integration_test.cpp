// The Connect client against the call-centre test server (node, connect-node, our own .proto files)
// over h2c and TLS, on the Qt event loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <set>

#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "vexo_api/connect/connect_services.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/http2/testing/node_http2_peer.h"
#include "vexo_api/proto/api_procedures.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;
using Json = vexo::testing::ConnectTestServer::Json;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 20s) {
    return testing::runQtLoopUntil(condition, bound);
}

template <class T>
std::optional<ConnectException> connectErrorOf(const async::Future<T> &future) {
    if (!future.hasError()) return std::nullopt;
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const ConnectException &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray header(const Http2Headers &headers, const char *name) {
    for (const auto &h : headers) {
        if (h.name == name) return h.value;
    }
    return {};
}

// The wire contract: the path of every procedure, as the server serves it.
const std::set<std::string> procedurePaths{
    "/vexo.v1alpha6.OperatorService/GetInfo",
    "/vexo.v1alpha6.OperatorService/GetStatus",
    "/vexo.v1alpha6.OperatorService/SetStatus",
    "/vexo.v1alpha6.OperatorService/ListQueues",
    "/vexo.v1alpha6.OperatorService/SetQueueActivity",
    "/vexo.v1alpha6.OperatorService/ListStats",
    "/vexo.v1alpha6.OperatorService/ListData",
    "/vexo.v1alpha6.OperatorService/SaveData",
    "/vexo.v1alpha6.OperatorService/ListCalls",
    "/vexo.v1alpha6.OperatorService/SetPassword",
    "/vexo.v1alpha6.AudioService/GenerateToken",
    "/vexo.v1alpha6.MonitorService/WatchPresences",
    "/vexo.v1alpha6.MonitorService/WatchCalls",
    "/vexo.v1alpha6.MonitorService/WatchQueueWaits",
    "/vexo.v1alpha6.MonitorService/ListUserActiveCalls",
    "/vexo.v1alpha6.MonitorService/ListDepartments",
    "/vexo.v1alpha6.DirectoryService/ListUsers",
    "/vexo.v1alpha6.DirectoryService/ListDepartments",
    "/vexo.v1alpha6.DirectoryService/ListQueues",
    "/vexo.v1alpha6.DirectoryService/ListInbound",
    "/vexo.v1alpha6.DirectoryService/ListOutbound",
    "/vexo.v1alpha6.GroupService/ListGroups",
    "/vexo.v1alpha6.GroupService/ListAgents",
    "/vexo.v1alpha6.GroupService/ListLimits",
    "/vexo.v1alpha6.GroupService/SaveLimits",
    "/vexo.v1alpha6.InboundService/ListCampaigns",
    "/vexo.v1alpha6.InboundService/ListAgents",
    "/vexo.v1alpha6.InboundService/GetSettings",
    "/vexo.v1alpha6.InboundService/SaveSettings",
    "/vexo.v1alpha6.OutboundService/ListCampaigns",
    "/vexo.v1alpha6.OutboundService/ListAgents",
    "/vexo.v1alpha6.OutboundService/ListCustomers",
    "/vexo.v1alpha6.OutboundService/AddCustomers",
    "/vexo.v1alpha6.OutboundService/RemoveCustomers",
    "/vexo.v1alpha6.OutboundService/SetActivity",
    "/vexo.v1alpha6.OutboundService/GetSettings",
    "/vexo.v1alpha6.OutboundService/SaveSettings",
    "/vexo.v1alpha6.OutboundService/GetScheduler",
    "/vexo.v1alpha6.OutboundService/SaveScheduler",
    "/vexo.v1alpha6.OutboundService/Archive",
    "/vexo.v1alpha6.QueueService/ListQueues",
    "/vexo.v1alpha6.QueueService/ListAgents",
    "/vexo.v1alpha6.QueueService/GetSettings",
    "/vexo.v1alpha6.QueueService/ListAgentSettings",
    "/vexo.v1alpha6.QueueService/SaveSettings",
    "/vexo.v1alpha6.QueueService/SaveAgentSettings",
    "/vexo.v1alpha6.QueueService/ListAgentStats",
    "/vexo.v1alpha6.SupervisorService/SetUserStatus",
    "/vexo.report.v1beta2.ReportService/LogCalls2",
    "/vexo.report.v1beta2.ReportService/LogStatuses",
};

struct Streamed {
    std::vector<QByteArray> messages;
    std::optional<ConnectException> error;
    bool done = false;
    qint64 headersAt = -1;
    std::vector<qint64> messagesAt;
    async::StreamSubscription subscription;
};

class ConnectIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new vexo::testing::ConnectTestServer;
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->setScenario(Json::object());
        server_->takeRequestLog();
        clock_.start();
    }

    std::shared_ptr<ConnectTransport> transport(bool tls = false,
                                                std::vector<ConnectInterceptor> interceptors = {}) {
        ConnectTransportOptions options;
        options.http2.extraCaCertificates = QSslCertificate::fromPath(server_->caFile());
        return createVexoApiTransport(scheduler_, QUrl(tls ? server_->tlsBaseUrl() : server_->h2cBaseUrl()),
                                      std::move(interceptors), options);
    }

    std::shared_ptr<Streamed> listen(async::Stream<QByteArray> stream) {
        auto record = std::make_shared<Streamed>();
        record->subscription = stream.listen(
            [record, this](const QByteArray &m) {
                record->messages.push_back(m);
                record->messagesAt.push_back(clock_.elapsed());
            },
            [record](const async::AsyncError &e) {
                try {
                    std::rethrow_exception(e.exception);
                } catch (const ConnectException &c) {
                    record->error = c;
                } catch (...) {
                }
            },
            [record] { record->done = true; });
        return record;
    }

    ConnectCallOptions headersInto(const std::shared_ptr<Streamed> &record) {
        ConnectCallOptions options;
        options.onHeaders = [record, this](const Http2Headers &) { record->headersAt = clock_.elapsed(); };
        return options;
    }

    async::QtScheduler scheduler_;
    QElapsedTimer clock_;
    static inline vexo::testing::ConnectTestServer *server_ = nullptr;
};

TEST_F(ConnectIntegration, GetInfoAnswersTheScenarioOverH2cAndTls) {
    server_->addSteps(
        "/vexo.v1alpha6.OperatorService/GetInfo",
        Json::array({{{"response", {{"name", "Анна"}, {"extension", "101"}}}, {"repeat", true}}}));
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls);
        OperatorServiceClient operators(transport(tls));
        auto info = operators.getInfo({});
        ASSERT_TRUE(runUntil([&] { return info.isCompleted(); }));
        ASSERT_TRUE(info.hasValue()) << async::errorText(info.error().exception).toStdString();
        EXPECT_EQ(info.value().name(), "Анна");
        EXPECT_EQ(info.value().extension(), "101");
    }
}

TEST_F(ConnectIntegration, AnUnknownPathIsUnimplementedAndAFourMebibyteResponseArrivesWhole) {
    auto t = transport();
    auto unknown = t->unary("/vexo.v1alpha6.OperatorService/NoSuchMethod", {});
    const std::string big(4 << 20, 'x');
    server_->addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                      Json::array({{{"response", {{"name", big}}}}}));
    OperatorServiceClient operators(t);
    auto info = operators.getInfo({});
    ASSERT_TRUE(runUntil([&] { return unknown.isCompleted() && info.isCompleted(); }));
    ASSERT_TRUE(connectErrorOf(unknown));
    EXPECT_EQ(connectErrorOf(unknown)->code(), ConnectCode::unimplemented);
    ASSERT_TRUE(info.hasValue());
    EXPECT_EQ(info.value().name().size(), big.size());
}

TEST_F(ConnectIntegration, EveryCodeAHandlerThrowsArrivesWithItsMessageAndMetadata) {
    auto t = transport();
    for (int i = 0; i <= static_cast<int>(ConnectCode::unauthenticated); ++i) {
        const auto code = static_cast<ConnectCode>(i);
        const std::string name = connectCodeName(code).toStdString();
        SCOPED_TRACE(name);
        const Json error = {{"code", name}, {"message", "failed: " + name}, {"metadata", {{"x-code", name}}}};
        server_->addSteps("/vexo.v1alpha6.OperatorService/GetStatus", Json::array({{{"error", error}}}));
        server_->addSteps(
            "/vexo.v1alpha6.MonitorService/WatchCalls",
            Json::array(
                {{{"stream", Json::array({{{"message", Json::object()}}, {{"message", Json::object()}}})},
                  {"end", {{"error", error}}}}}));
        auto unary = t->unary("/vexo.v1alpha6.OperatorService/GetStatus", {});
        auto stream = listen(t->serverStream("/vexo.v1alpha6.MonitorService/WatchCalls", {}));
        ASSERT_TRUE(runUntil([&] { return unary.isCompleted() && stream->done; }));
        for (const auto &e : {connectErrorOf(unary), stream->error}) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code(), code);
            EXPECT_EQ(e->message().toStdString(), "failed: " + name);
            EXPECT_EQ(header(e->metadata(), "x-code").toStdString(), name);
        }
        EXPECT_EQ(stream->messages.size(), 2u);
    }
}

TEST_F(ConnectIntegration, AStreamEndedAtOnceCompletesEmptyAndHeadersComeBeforeALateFirstMessage) {
    auto t = transport();
    auto empty = listen(t->serverStream("/vexo.v1alpha6.MonitorService/WatchPresences", {}));
    server_->addSteps(
        "/vexo.v1alpha6.MonitorService/WatchQueueWaits",
        Json::array({{{"stream", Json::array({{{"pauseMs", 1000}}, {{"message", Json::object()}}})},
                      {"end", "ok"}}}));
    auto late = std::make_shared<Streamed>();
    auto listened =
        listen(t->serverStream("/vexo.v1alpha6.MonitorService/WatchQueueWaits", {}, headersInto(late)));
    ASSERT_TRUE(runUntil([&] { return empty->done && listened->done; }));
    EXPECT_TRUE(empty->messages.empty());
    EXPECT_FALSE(empty->error);
    ASSERT_EQ(listened->messagesAt.size(), 1u);
    ASSERT_GE(late->headersAt, 0);
    EXPECT_LT(late->headersAt + 500, listened->messagesAt[0]);
}

TEST_F(ConnectIntegration, AnInterceptorsHeaderReachesTheServerAndAFailingOneSendsNothing) {
    ConnectInterceptor tag = connectInterceptorBefore([](std::shared_ptr<ConnectRequest> head) {
        head->headers.push_back({"x-vexo-tag", "42"});
        return async::Future<void>::completed();
    });
    auto tagged = transport(false, {tag})->unary("/vexo.v1alpha6.OperatorService/GetInfo", {});
    ASSERT_TRUE(runUntil([&] { return tagged.isCompleted(); }));
    const Json log = server_->takeRequestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["headers"]["x-vexo-tag"], "42");

    ConnectInterceptor refuse = connectInterceptorBefore([](std::shared_ptr<ConnectRequest>) {
        return async::Future<void>::failed(
            ConnectException(ConnectCode::unauthenticated, "No access token."));
    });
    auto refused = transport(false, {refuse})->unary("/vexo.v1alpha6.OperatorService/GetInfo", {});
    ASSERT_TRUE(runUntil([&] { return refused.isCompleted(); }));
    EXPECT_EQ(connectErrorOf(refused)->code(), ConnectCode::unauthenticated);
    runUntil([] { return false; }, 200ms);
    EXPECT_TRUE(server_->requestLog().empty());
}

TEST_F(ConnectIntegration, ACancelInsideTheSecondMessageStopsTheStreamAndTheServerSeesTheAbort) {
    server_->addSteps("/vexo.v1alpha6.MonitorService/WatchCalls",
                      Json::array({{{"stream", Json::array({{{"message", Json::object()}},
                                                            {{"pauseMs", 100}},
                                                            {{"message", Json::object()}},
                                                            {{"pauseMs", 300}},
                                                            {{"message", Json::object()}}})},
                                    {"end", "hold"}}}));
    auto record = std::make_shared<Streamed>();
    record->subscription = transport()
                               ->serverStream("/vexo.v1alpha6.MonitorService/WatchCalls", {})
                               .listen([record](const QByteArray &m) {
                                   record->messages.push_back(m);
                                   if (record->messages.size() == 2) record->subscription.cancel().ignore();
                               });
    ASSERT_TRUE(runUntil([&] {
        const Json log = server_->requestLog();
        return !log.empty() && log.back().value("aborted", false);
    }));
    runUntil([] { return false; }, 500ms);
    EXPECT_EQ(record->messages.size(), 2u);
}

TEST_F(ConnectIntegration, ADeadlineBeforeTheAnswerFailsWithItsTextAndTheServerSeesTheAbort) {
    // The server never answers and does not enforce the deadline the request carries, so the
    // client's own deadline alone ends the call, however slow the machine: enforced on both sides,
    // the server's "deadline_exceeded" could arrive before the client's timer has run.
    server_->addSteps("/vexo.v1alpha6.DirectoryService/ListUsers",
                      Json::array({{{"hold", true}, {"ignoreDeadline", true}}}));
    auto t = transport();
    // The connection is up first: the deadline is the call's, not the connection's, and on a busy
    // machine setting one up can outlast it, so that the server would never see the request.
    auto warm = t->unary("/vexo.v1alpha6.OperatorService/GetInfo", {});
    ASSERT_TRUE(runUntil([&] { return warm.isCompleted(); }));
    ASSERT_TRUE(warm.hasValue());
    auto signal =
        connectDeadlineSignal(scheduler_, 200ms, nullptr, QStringLiteral("Directory request timed out."));
    auto call = t->unary("/vexo.v1alpha6.DirectoryService/ListUsers", {}, {.signal = signal});
    ASSERT_TRUE(runUntil([&] { return call.isCompleted(); }));
    const auto error = connectErrorOf(call);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ConnectCode::deadlineExceeded);
    EXPECT_EQ(error->message(), QStringLiteral("Directory request timed out."));
    Json log;
    const auto seen = [&] {
        log = server_->requestLog();
        for (const Json &entry : log) {
            if (entry.value("procedure", "") == "/vexo.v1alpha6.DirectoryService/ListUsers")
                return entry.value("aborted", false);
        }
        return false;
    };
    EXPECT_TRUE(runUntil(seen)) << log.dump();
}

TEST_F(ConnectIntegration, EveryProcedureLandsUnderItsPath) {
    std::set<std::string> described;
    for (const ApiProcedure &p : apiProcedures()) described.insert(p.path);
    EXPECT_EQ(described, procedurePaths);

    auto t = transport();
    int finished = 0;
    std::vector<std::shared_ptr<Streamed>> streams;
    std::vector<async::Future<QByteArray>> unaries;
    for (const ApiProcedure &p : apiProcedures()) {
        if (p.serverStreaming) {
            streams.push_back(listen(t->serverStream(QString::fromStdString(p.path), {})));
        } else {
            unaries.push_back(t->unary(QString::fromStdString(p.path), {}));
        }
    }
    ASSERT_TRUE(runUntil([&] {
        finished = 0;
        for (const auto &u : unaries) finished += u.isCompleted();
        for (const auto &s : streams) finished += s->done;
        return finished == 50;
    }));
    for (const auto &u : unaries) EXPECT_TRUE(u.hasValue());
    std::set<std::string> logged;
    for (const Json &entry : server_->requestLog()) logged.insert(entry["procedure"].get<std::string>());
    EXPECT_EQ(logged, procedurePaths);
}

}  // namespace
}  // namespace vexo::api
