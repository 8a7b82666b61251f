#include "testing/connect-server/connect_test_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cerrno>

namespace vexo::testing {
namespace {

using Json = ConnectTestServer::Json;

// Runs one of the server's node scripts and reads the JSON line it prints last.
Json runScript(const QStringList &arguments, int timeoutMs = 30000) {
    QProcess node;
    node.setWorkingDirectory(ConnectTestServer::scriptDirectory());
    node.start(ConnectTestServer::nodeProgram(), arguments);
    EXPECT_TRUE(node.waitForFinished(timeoutMs)) << arguments.join(' ').toStdString();
    const QStringList lines = QString::fromUtf8(node.readAllStandardOutput()).trimmed().split('\n');
    Json json = Json::parse(lines.last().toStdString(), nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << QString::fromUtf8(node.readAllStandardError()).toStdString();
    return json;
}

Json callAll(const QString &baseUrl, const QString &ca = {}) {
    QStringList arguments{"call_all.mjs", "--gen", ConnectTestServer::generatedDirectory(), baseUrl};
    if (!ca.isEmpty()) arguments << "--ca" << ca;
    return runScript(arguments);
}

struct Probe {
    QString contentType = QStringLiteral("application/connect+proto");
    QString bodyHex = QStringLiteral("0000000000");
    QStringList headers;
    QString ca;
    int cancelAfterMs = -1;
};

Json probe(const QString &base, const QString &path, const Probe &p = {}) {
    QStringList arguments{"probe.mjs", base, path, "--content-type", p.contentType, "--body-hex", p.bodyHex};
    for (const QString &h : p.headers) arguments << "--header" << h;
    if (!p.ca.isEmpty()) arguments << "--ca" << p.ca;
    if (p.cancelAfterMs >= 0) arguments << "--cancel-after-ms" << QString::number(p.cancelAfterMs);
    return runScript(arguments);
}

Probe unary(QString bodyHex = {}) {
    Probe p;
    p.contentType = QStringLiteral("application/proto");
    p.bodyHex = std::move(bodyHex);
    return p;
}

struct Frame {
    int flags;
    std::string data;  // hex for messages, text for the end of the stream
};

// Connect stream envelopes: a flags byte, a 32-bit big-endian length, the bytes.
std::vector<Frame> frames(const std::string &hex) {
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
    std::vector<Frame> out;
    for (qsizetype at = 0; at + 5 <= bytes.size();) {
        const int flags = static_cast<unsigned char>(bytes[at]);
        const quint32 length = (quint32(quint8(bytes[at + 1])) << 24) |
                               (quint32(quint8(bytes[at + 2])) << 16) |
                               (quint32(quint8(bytes[at + 3])) << 8) | quint32(quint8(bytes[at + 4]));
        const QByteArray data = bytes.mid(at + 5, length);
        out.push_back({flags, flags & 2 ? data.toStdString() : data.toHex().toStdString()});
        at += 5 + qsizetype(length);
    }
    return out;
}

class ConnectTestServerTest : public ::testing::Test {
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
        server().setScenario(Json::object());
        server().takeRequestLog();
    }
    static ConnectTestServer &server() { return *server_; }
    static inline ConnectTestServer *server_ = nullptr;
};

void expectEveryProcedureEmpty(const Json &result) {
    ASSERT_TRUE(result.contains("calls")) << result.dump();
    const Json &calls = result["calls"];
    EXPECT_EQ(calls.size(), 50u);
    int streaming = 0;
    for (const Json &call : calls) {
        SCOPED_TRACE(call["path"].get<std::string>());
        EXPECT_TRUE(call["error"].is_null()) << call["error"];
        if (call["streaming"].get<bool>()) {
            ++streaming;
            EXPECT_EQ(call["messages"], 0);
        } else {
            EXPECT_EQ(call["bytes"], 0);
        }
    }
    EXPECT_EQ(streaming, 5);
}

TEST_F(ConnectTestServerTest, EveryProcedureAnswersTheEmptyResponseOverH2cAndTls) {
    expectEveryProcedureEmpty(callAll(server().h2cBaseUrl()));
    expectEveryProcedureEmpty(callAll(server().tlsBaseUrl(), server().caFile()));
    EXPECT_EQ(server().requestLog().size(), 100u);
}

TEST_F(ConnectTestServerTest, AnUnknownPathAnswers404) {
    for (const char *path :
         {"/vexo.v1alpha6.OperatorService/GetNothing", "/vexo.v1alpha6.operatorservice/GetInfo",
          "/api/vexo.v1alpha6.OperatorService/GetInfo"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(probe(server().h2cBaseUrl(), path, unary())["status"], 404);
    }
    EXPECT_EQ(server().requestLog().size(), 0u);
}

TEST_F(ConnectTestServerTest, UnaryStepsAreFollowedInOrderThenTheEmptyResponse) {
    server().addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                      Json::parse(R"([{"response": {"name": "Anna"}, "headers": {"x-step": "1"}},
                                      {"error": {"code": "not_found", "message": "No such user.",
                                                 "metadata": {"x-reason": "gone"}}}])"));
    const QString path = QStringLiteral("/vexo.v1alpha6.OperatorService/GetInfo");
    const Json first = probe(server().h2cBaseUrl(), path, unary());
    EXPECT_EQ(first["status"], 200);
    EXPECT_EQ(first["bodyHex"], "0a04416e6e61");
    EXPECT_EQ(first["headers"]["x-step"], "1");
    const Json second = probe(server().h2cBaseUrl(), path, unary());
    EXPECT_EQ(second["status"], 404);
    EXPECT_EQ(second["headers"]["x-reason"], "gone");
    const Json error =
        Json::parse(QByteArray::fromHex(QByteArray::fromStdString(second["bodyHex"])).toStdString());
    EXPECT_EQ(error["code"], "not_found");
    EXPECT_EQ(error["message"], "No such user.");
    const Json third = probe(server().h2cBaseUrl(), path, unary());
    EXPECT_EQ(third["status"], 200);
    EXPECT_EQ(third["bodyHex"], "");
}

TEST_F(ConnectTestServerTest, AnEntryListIsGivenAsAListOrAsAnObjectInItsOrder) {
    server().addSteps("/vexo.v1alpha6.DirectoryService/ListUsers", Json::parse(R"([
        {"response": {"users": {"u2": {"name": "B"}, "u1": {"name": "A"}}}},
        {"response": {"users": [{"key": "u1", "value": {"name": "A"}}, {"key": "u1", "value": {"name": "C"}}]}}])"));
    const QString path = QStringLiteral("/vexo.v1alpha6.DirectoryService/ListUsers");
    EXPECT_EQ(probe(server().h2cBaseUrl(), path, unary())["bodyHex"],
              "0a090a02753212030a0142"
              "0a090a02753112030a0141");
    EXPECT_EQ(probe(server().h2cBaseUrl(), path, unary())["bodyHex"],
              "0a090a02753112030a0141"
              "0a090a02753112030a0143");
}

TEST_F(ConnectTestServerTest, RequestsAreLoggedWholeAndPrintedWithoutCredentials) {
    Probe listUsers = unary("0a027531");
    listUsers.headers << "authorization:Basic c2VjcmV0LXRva2Vu";
    probe(server().h2cBaseUrl(), "/vexo.v1alpha6.DirectoryService/ListUsers", listUsers);
    Probe setPassword = unary("0a0c6f6c642d7365637265742d31120c6e65772d7365637265742d32");
    setPassword.headers << "authorization:Basic c2VjcmV0LXRva2Vu";
    probe(server().h2cBaseUrl(), "/vexo.v1alpha6.OperatorService/SetPassword", setPassword);

    const Json log = server().requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["procedure"], "/vexo.v1alpha6.DirectoryService/ListUsers");
    EXPECT_EQ(log[0]["request"], Json::parse(R"({"userIds": ["u1"]})"));
    EXPECT_EQ(log[0]["headers"]["authorization"], "Basic c2VjcmV0LXRva2Vu");
    EXPECT_EQ(log[0]["aborted"], false);
    EXPECT_EQ(log[1]["request"],
              Json::parse(R"({"oldPassword": "old-secret-1", "newPassword": "new-secret-2"})"));

    const QString printed = server().log();
    EXPECT_TRUE(printed.contains("/vexo.v1alpha6.OperatorService/SetPassword"));
    EXPECT_TRUE(printed.contains("<redacted>"));
    for (const char *secret : {"c2VjcmV0LXRva2Vu", "old-secret-1", "new-secret-2"}) {
        EXPECT_FALSE(printed.contains(secret)) << secret;
    }
    EXPECT_EQ(server().takeRequestLog().size(), 2u);
    EXPECT_EQ(server().requestLog().size(), 0u);
}

TEST_F(ConnectTestServerTest, AStreamStepSendsItsMessagesWithPausesThenItsEnd) {
    server().addSteps("/vexo.v1alpha6.MonitorService/WatchQueueWaits", Json::parse(R"([{
        "stream": [{"message": {"queueId": "q1", "count": 2}}, {"pauseMs": 50},
                   {"message": {"queueId": "q2", "count": -1}}],
        "end": {"error": {"code": "unavailable", "message": "Going away."}}}])"));
    const Json answer = probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchQueueWaits");
    EXPECT_EQ(answer["status"], 200);
    const auto got = frames(answer["bodyHex"]);
    ASSERT_EQ(got.size(), 3u) << answer.dump();
    EXPECT_EQ(got[0].flags, 0);
    EXPECT_EQ(got[0].data, "0a0271311002");
    EXPECT_EQ(got[1].data, "0a02713210ffffffffffffffffff01");
    EXPECT_EQ(got[2].flags, 2);
    const Json end = Json::parse(got[2].data);
    EXPECT_EQ(end["error"]["code"], "unavailable");
    EXPECT_EQ(end["error"]["message"], "Going away.");

    // Without a step the stream ends at once, with nothing in it.
    const auto empty =
        frames(probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchQueueWaits")["bodyHex"]);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].flags, 2);
    EXPECT_EQ(empty[0].data, "{}");
}

TEST_F(ConnectTestServerTest, AGeneratedRunFillsItsTemplateWithTheIndexModuloTheRangeAtItsRate) {
    server().addSteps("/vexo.v1alpha6.MonitorService/WatchPresences", Json::parse(R"([{
        "stream": [{"message": {"queueId": "q"}},
                   {"generate": {"message": {"userId": "u-{i}", "presence": 2}, "range": 3, "count": 5,
                                 "perSecond": 50}}]}])"));
    const Json answer = probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchPresences");
    const auto got = frames(answer["bodyHex"]);
    ASSERT_EQ(got.size(), 7u) << answer.dump();
    EXPECT_EQ(got[0].data, "120171");  // queue_id "q"
    // user_id "u-N", presence 2.
    const std::vector<std::string> users{"u-0", "u-1", "u-2", "u-0", "u-1"};
    for (size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(got[i + 1].data,
                  "0a03" + QByteArray::fromStdString(users[i]).toHex().toStdString() + "1802");
    }
    EXPECT_EQ(got[6].flags, 2);
    // Five messages 20 ms apart take at least 80 ms from the first to the end.
    EXPECT_GE(answer["endMs"].get<double>() - answer["firstDataMs"].get<double>(), 75) << answer.dump();

    for (const char *bad : {R"({"message": {"userId": "u"}, "count": 1, "range": 0, "perSecond": 1})",
                            R"({"message": {"userId": "u"}, "count": 1, "perSecond": 0})",
                            R"({"message": {"noSuchField": "{i}"}, "count": 1, "perSecond": 1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(
            server().addSteps("/vexo.v1alpha6.MonitorService/WatchPresences",
                              Json::array({{{"stream", Json::array({{{"generate", Json::parse(bad)}}})}}})),
            std::runtime_error);
    }
}

TEST_F(ConnectTestServerTest, AQuietStreamHasItsHeadersAtOnceUnlessTheStepIsLazy) {
    server().addSteps("/vexo.v1alpha6.MonitorService/WatchCalls", Json::parse(R"([
        {"stream": [{"pauseMs": 1000}, {"message": {"userId": "u1", "endedCallId": "c1"}}]},
        {"lazyHeaders": true, "stream": [{"pauseMs": 1000}, {"message": {"userId": "u1"}}]}])"));
    const Json eager = probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchCalls");
    const Json lazy = probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchCalls");
    RecordProperty("eagerHeadersMs", std::to_string(eager["headersMs"].get<double>()));
    RecordProperty("lazyHeadersMs", std::to_string(lazy["headersMs"].get<double>()));
    // Relative to the message a second later, so a loaded machine's slow start does not count.
    EXPECT_LT(eager["headersMs"].get<double>() + 500, eager["firstDataMs"].get<double>()) << eager.dump();
    EXPECT_GE(eager["firstDataMs"].get<double>(), 950) << eager.dump();
    EXPECT_EQ(eager["headers"]["content-type"], "application/connect+proto");
    EXPECT_GE(lazy["headersMs"].get<double>(), 950) << lazy.dump();
    EXPECT_EQ(frames(eager["bodyHex"]).size(), 2u);
    EXPECT_EQ(frames(lazy["bodyHex"]).size(), 2u);
}

TEST_F(ConnectTestServerTest, ACallTheClientCancelsIsLoggedAsAborted) {
    server().addSteps("/vexo.v1alpha6.MonitorService/WatchPresences", Json::parse(R"([{"end": "hold"}])"));
    server().addSteps("/vexo.v1alpha6.OperatorService/GetStatus", Json::parse(R"([{"hold": true}])"));
    Probe stream;
    stream.cancelAfterMs = 200;
    Probe call = unary();
    call.cancelAfterMs = 200;
    EXPECT_EQ(probe(server().h2cBaseUrl(), "/vexo.v1alpha6.MonitorService/WatchPresences", stream)["error"],
              "cancelled");
    EXPECT_EQ(probe(server().h2cBaseUrl(), "/vexo.v1alpha6.OperatorService/GetStatus", call)["error"],
              "cancelled");
    probe(server().h2cBaseUrl(), "/vexo.v1alpha6.OperatorService/GetInfo", unary());
    const Json log = server().requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["aborted"], true);
    EXPECT_EQ(log[1]["aborted"], true);
    EXPECT_EQ(log[2]["aborted"], false);
}

TEST_F(ConnectTestServerTest, TlsIsRefusedByAClientThatTrustsAnotherCa) {
    Probe p = unary();
    p.ca = server().otherCaFile();
    const Json refused = probe(server().tlsBaseUrl(), "/vexo.v1alpha6.OperatorService/GetInfo", p);
    EXPECT_TRUE(refused["status"].is_null());
    EXPECT_FALSE(refused["error"].is_null());
    p.ca = server().caFile();
    EXPECT_EQ(probe(server().tlsBaseUrl(), "/vexo.v1alpha6.OperatorService/GetInfo", p)["status"], 200);
}

TEST_F(ConnectTestServerTest, AScenarioForAnUnknownPathOrWithABadMessageIsRefused) {
    EXPECT_THROW(server().setScenario(Json::parse(R"({"/vexo.v1alpha6.OperatorService/Nope": []})")),
                 std::runtime_error);
    EXPECT_THROW(server().addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                                   Json::parse(R"([{"response": {"noSuchField": 1}}])")),
                 std::runtime_error);
    EXPECT_THROW(server().addSteps("/vexo.v1alpha6.OperatorService/GetInfo",
                                   Json::parse(R"([{"error": {"code": "no_such_code"}}])")),
                 std::runtime_error);
    EXPECT_EQ(server().scenarioLeft(), Json::object());
}

TEST(ConnectTestServerPrefix, ServesEveryProcedureBelowThePrefixOnly) {
    ConnectTestServer server({.requestPathPrefix = QStringLiteral("/api")});
    server.start();
    EXPECT_TRUE(server.h2cBaseUrl().endsWith(":" + QString::number(server.h2cPort()) + "/api"));
    expectEveryProcedureEmpty(callAll(server.h2cBaseUrl()));
    const QString root = QStringLiteral("http://127.0.0.1:%1").arg(server.h2cPort());
    EXPECT_EQ(probe(root, "/vexo.v1alpha6.OperatorService/GetInfo", unary())["status"], 404);
    EXPECT_EQ(probe(root, "/api/vexo.v1alpha6.OperatorService/GetInfo", unary())["status"], 200);
}

TEST(ConnectTestServerLifetime, StopLeavesNoProcessBehind) {
    ConnectTestServer server;
    QElapsedTimer startUp;
    startUp.start();
    server.start();
    RecordProperty("startUpMs", int(startUp.elapsed()));  // certificates, node and its ports
    const pid_t group = pid_t(server.pid());
    ASSERT_GT(group, 0);
    EXPECT_EQ(::kill(-group, 0), 0);
    server.stop();
    EXPECT_FALSE(server.isRunning());
    errno = 0;
    EXPECT_EQ(::kill(-group, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // A new start serves again, with a scenario and a log of its own.
    server.start();
    EXPECT_EQ(server.requestLog().size(), 0u);
    EXPECT_EQ(probe(server.h2cBaseUrl(), "/vexo.v1alpha6.OperatorService/GetInfo", unary())["status"], 200);
}

}  // namespace
}  // namespace vexo::testing
