// The session's interceptors on the real transport, against an in-process HTTP/2 server.
#include "vexo_client_services/vexo_client_interceptors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_api/http2/testing/in_process_http2_server.h"
#include "vexo_client_services/tests/test_token_source.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {
namespace {

using api::testing::InProcessHttp2Server;
using Request = InProcessHttp2Server::Request;
using Headers = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

// The request's headers past the transport's own, as (name, value) pairs in order.
Headers added(const Request &request) {
    Headers out;
    for (const auto &header : request.headers) {
        if (header.name == "content-type" || header.name == "connect-protocol-version" ||
            header.name == "user-agent" || header.name == "content-length" || header.name == "te" ||
            header.name == "accept-encoding" || header.name == "connect-accept-encoding" ||
            header.name == "connect-timeout-ms") {
            continue;
        }
        out.emplace_back(header.name.toStdString(), header.value.toStdString());
    }
    return out;
}

class InterceptorTest : public ::testing::Test {
protected:
    std::shared_ptr<api::ConnectTransport> transport(std::vector<api::ConnectInterceptor> interceptors) {
        api::ConnectTransportOptions options;
        options.http2.channelFactory = server.channelFactory();
        return api::createVexoApiTransport(scheduler, QUrl("http://localhost/api/"), std::move(interceptors),
                                           options);
    }

    void SetUp() override {
        server.onRequest = [this](const Request &r) {
            seen.push_back(r);
            server.respond(r, 200, {{"content-type", "application/proto"}}, "");
        };
    }

    // Adds headers as an earlier interceptor would.
    static api::ConnectInterceptor adding(Headers headers) {
        return api::connectInterceptorBefore([headers](std::shared_ptr<api::ConnectRequest> head) {
            for (const auto &[name, value] : headers) {
                head->headers.push_back({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
            }
            return async::Future<void>::completed();
        });
    }

    async::FakeScheduler scheduler;
    InProcessHttp2Server server{scheduler};
    std::vector<Request> seen;
    std::shared_ptr<testing::TestTokenSource> tokens = std::make_shared<testing::TestTokenSource>();
};

TEST_F(InterceptorTest, EveryRequestCarriesExactlyOneBasicAuthorizationReadAfresh) {
    auto shared =
        transport({adding({{"authorization", "Bearer old"}, {"x-a", "1"}, {"Authorization", "Basic old"}}),
                   authorizationInterceptor(tokens)});
    auto first = shared->unary("/svc/M", "x");
    auto second = shared->unary("/svc/M", "y");
    scheduler.flushMicrotasks();
    EXPECT_THAT(first, async::testing::Completes());
    EXPECT_THAT(second, async::testing::Completes());
    ASSERT_EQ(seen.size(), 2u);
    for (const Request &request : seen) {
        EXPECT_EQ(added(request), (Headers{{"x-a", "1"}, {"authorization", "Basic YW5uYTpzZWNyZXQ="}}));
    }
    EXPECT_EQ(tokens->reads, 2);
}

TEST_F(InterceptorTest, AFailingTokenSourceFailsTheCallUnauthenticatedAndSendsNothing) {
    tokens->failWith("authentication.token_unavailable", "No access token is available for the API session.");
    auto shared = transport({authorizationInterceptor(tokens)});
    auto unary = shared->unary("/svc/M", "x");
    std::optional<async::AsyncError> streamError;
    auto subscription =
        shared->serverStream("/svc/W", "x")
            .listen([](const QByteArray &) {}, [&](const async::AsyncError &e) { streamError = e; });
    scheduler.flushMicrotasks();
    for (const std::exception_ptr &error : {unary.error().exception, streamError->exception}) {
        try {
            std::rethrow_exception(error);
        } catch (const api::ConnectException &e) {
            EXPECT_EQ(e.code(), api::ConnectCode::unauthenticated);
            EXPECT_EQ(e.message(), "No access token is available for the API session.");
        }
    }
    EXPECT_EQ(server.requestsReceived(), 0);
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(InterceptorTest, StaticHeadersReplaceTheirNamesInTheirOrderInLowerCase) {
    auto shared =
        transport({adding({{"x-tenant", "old"}, {"x-keep", "k"}, {"x-tenant", "older"}}),
                   staticHeadersInterceptor({{"X-Tenant", "t1"}, {"X-Region", "eu"}, {"x-region", "us"}})});
    auto call = shared->unary("/svc/M", "x");
    scheduler.flushMicrotasks();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(added(seen[0]), (Headers{{"x-keep", "k"}, {"x-tenant", "t1"}, {"x-region", "us"}}));
}

TEST_F(InterceptorTest, BothRunForStreamingCalls) {
    auto shared =
        transport({staticHeadersInterceptor({{"X-Tenant", "t1"}}), authorizationInterceptor(tokens)});
    // The test server answers with a unary response, which the stream refuses; only the request counts.
    auto subscription = shared->serverStream("/svc/W", "x")
                            .listen([](const QByteArray &) {}, [](const async::AsyncError &) {});
    scheduler.flushMicrotasks();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(added(seen[0]), (Headers{{"x-tenant", "t1"}, {"authorization", "Basic YW5uYTpzZWNyZXQ="}}));
    EXPECT_EQ(tokens->reads, 1);
}

// A repository's request over the real transport whose token read never answers: the request still
// ends at its deadline, and at once when its repository closes.
class HangingInterceptorTest : public InterceptorTest {
protected:
    std::unique_ptr<VexoRepositoryCore> repository(bool closedFirst) {
        tokens->hang = true;
        return std::make_unique<VexoRepositoryCore>(
            scheduler, VexoRepositoryConfig{
                           .transport = transport({authorizationInterceptor(tokens)}),
                           .requestTimeout = 2s,
                           .timeoutReason = QStringLiteral("Test request timed out."),
                           .closeReason = QStringLiteral("Test repository closed."),
                           .closedFailure = closedFirst ? VexoClientClosedFailures::supervisorCallLimits()
                                                        : VexoClientClosedFailures::supervisorGroupNumbers(),
                           .retryClass = closedFirst ? VexoClientRetryClasses::supervisorCallLimits()
                                                     : VexoClientRetryClasses::supervisorGroupNumbers()});
    }

    static async::Future<VexoClientResult<int>> list(VexoRepositoryCore &core, bool closedFirst) {
        auto transport = core.transport();
        return core.run(
            {.operation = QStringLiteral("test.list"), .closedFirst = closedFirst},
            [transport](api::ConnectCallOptions options) {
                return transport->unary(QStringLiteral("/svc/M"), "x", std::move(options));
            },
            [](const QByteArray &) { return 1; });
    }
};

TEST_F(HangingInterceptorTest, ARequestWhoseTokenReadHangsEndsAtItsDeadline) {
    auto core = repository(false);
    auto result = list(*core, false);
    scheduler.advance(2s - 1us);
    EXPECT_FALSE(result.isCompleted());
    scheduler.advance(1us);
    ASSERT_TRUE(result.isCompleted());
    const VexoClientFailure &failure = result.value().failure();
    EXPECT_EQ(failure.code(), QStringLiteral("supervisor.group_numbers.deadline_exceeded"));
    EXPECT_EQ(failure.message(), QStringLiteral("Test request timed out."));
    EXPECT_EQ(tokens->reads, 1);
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(HangingInterceptorTest, ARequestWhoseTokenReadHangsEndsWhenItsRepositoryCloses) {
    struct Case {
        const char *name;
        bool closedFirst;
        const char *code;
        const char *message;
    };
    for (const Case &c :
         {Case{"closed first", true, "supervisor.call_limits.closed",
               "Supervisor call-limit repository is closed."},
          Case{"mapped", false, "supervisor.group_numbers.canceled", "Test repository closed."}}) {
        SCOPED_TRACE(c.name);
        auto core = repository(c.closedFirst);
        auto result = list(*core, c.closedFirst);
        scheduler.advance(1s);
        EXPECT_FALSE(result.isCompleted());
        core->close().ignore();
        scheduler.flushMicrotasks();
        ASSERT_TRUE(result.isCompleted());
        const VexoClientFailure &failure = result.value().failure();
        EXPECT_EQ(failure.code(), QString::fromLatin1(c.code));
        EXPECT_EQ(failure.message(), QString::fromLatin1(c.message));
    }
}

}  // namespace
}  // namespace vexo
