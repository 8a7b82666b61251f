#include "vexo_api/connect/connect_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <set>

#include "platform/async/fake_scheduler.h"
#include "vexo_api/http2/testing/in_process_http2_server.h"
#include "vexo_api/proto/api_procedures.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::api {
namespace {

TEST(ConnectServices, HaveOneStubPerProcedureOfTheDescriptorsWithItsKind) {
    QFile file(QStringLiteral(VEXO_CONNECT_SOURCE_DIR "/connect_services.h"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    std::set<std::pair<std::string, bool>> stubs;
    const QRegularExpression call(QStringLiteral(
        R"re((connectUnary|connectServerStream)<[^>]+>\(\s*\*transport_,\s*QStringLiteral\("([^"]+)"\))re"));
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        stubs.insert(
            {match.captured(2).toStdString(), match.captured(1) == QLatin1String("connectServerStream")});
    }
    std::set<std::pair<std::string, bool>> procedures;
    for (const ApiProcedure &p : apiProcedures()) procedures.insert({p.path, p.serverStreaming});
    EXPECT_EQ(procedures.size(), 50u);
    EXPECT_EQ(stubs, procedures);
}

TEST(ConnectServices, AStubCallsItsPathAndParsesItsResponse) {
    async::FakeScheduler scheduler;
    testing::InProcessHttp2Server server(scheduler);
    ::vexo::v1alpha6::OperatorServiceGetInfoResponse answer;
    QByteArray path;
    server.onRequest = [&](const testing::InProcessHttp2Server::Request &r) {
        path = r.path;
        server.respond(r, 200, {{"content-type", "application/proto"}},
                       QByteArray::fromStdString(answer.SerializeAsString()));
    };
    ConnectTransportOptions options;
    options.http2.channelFactory = server.channelFactory();
    OperatorServiceClient operators(createVexoApiTransport(scheduler, QUrl("http://api.test"), {}, options));
    auto info = operators.getInfo({});
    scheduler.flushMicrotasks();
    EXPECT_EQ(path, "/vexo.v1alpha6.OperatorService/GetInfo");
    EXPECT_TRUE(info.hasValue());

    server.onRequest = [&](const testing::InProcessHttp2Server::Request &r) {
        server.respond(r, 200, {{"content-type", "application/proto"}}, "\xff\xff\xff");
    };
    auto broken = operators.getInfo({});
    scheduler.flushMicrotasks();
    ASSERT_TRUE(broken.hasError());
    EXPECT_EQ(async::errorText(broken.error().exception).toStdString(),
              "[unknown] The response is not a valid vexo.v1alpha6.OperatorServiceGetInfoResponse message.");
}

TEST(ConnectServices, AStubSendsItsRequestInTheCodecsDeterministicBytes) {
    async::FakeScheduler scheduler;
    testing::InProcessHttp2Server server(scheduler);
    std::vector<QByteArray> bodies;
    server.onRequest = [&](const testing::InProcessHttp2Server::Request &r) {
        bodies.push_back(r.body);
        server.respond(r, 200, {{"content-type", "application/proto"}}, {});
    };
    ConnectTransportOptions options;
    options.http2.channelFactory = server.channelFactory();
    GroupServiceClient groups(createVexoApiTransport(scheduler, QUrl("http://api.test"), {}, options));
    // Enough keys that the map's own iteration order differs from the key order.
    ::vexo::v1alpha6::GroupServiceSaveLimitsRequest forward;
    ::vexo::v1alpha6::GroupServiceSaveLimitsRequest backward;
    for (int i = 0; i < 64; ++i) (*forward.mutable_agents())["user-" + std::to_string(i)].set_limit_calls(i);
    for (int i = 63; i >= 0; --i)
        (*backward.mutable_agents())["user-" + std::to_string(i)].set_limit_calls(i);
    groups.saveLimits(forward, {}).ignore();
    groups.saveLimits(backward, {}).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], QByteArray::fromStdString(encodeRequest(forward)));
    EXPECT_EQ(bodies[1], bodies[0]);
}

}  // namespace
}  // namespace vexo::api
