// Listening in end to end: alice's calling controller over her own runtime at Kamailio, which hands
// the listen-in call to SIPp as the telephony side, and the colleague's calls from the node Connect
// test server. alice previews op_7, starts, switches to whispering and back, and ends.
#include <gtest/gtest.h>

#include <QDateTime>

#include "client_operator/spy/client_operator_spy_controller.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"
#include "vexo_client_services/monitoring/vexo_api_monitor_calls_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo::e2e {
namespace {

using vexo::testing::ApiTestBench;
using vexo::testing::SippProcess;
using Json = ApiTestBench::Json;

const QString listCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/ListUserActiveCalls");

class ListenInOnTheWire : public EndToEndTest {
protected:
    static void SetUpTestSuite() {
        EndToEndTest::SetUpTestSuite();
        ApiTestBench::startServer();
    }
    static void TearDownTestSuite() {
        ApiTestBench::stopServer();
        EndToEndTest::TearDownTestSuite();
    }

    // Made after the suite's scheduler and gone after the parties, so everything of the test runs
    // on the bench's.
    ApiTestBench bench;
};

TEST_P(ListenInOnTheWire, APreviewStartsWhispersGoesBackAndEndsWhileTheCallsReloadEveryFiveSeconds) {
    const Json calls = Json::array({
        {{"callId", "c1"}, {"inbound", true}, {"phone", "+74951234567"}, {"created", "2026-12-28T10:00:00Z"}},
        {{"callId", "c2"}, {"userId", "u2"}, {"created", "2026-12-28T10:01:00Z"}},
    });
    bench.setSteps(listCalls, Json::array({{{"response", {{"calls", calls}}}, {"repeat", true}}}));
    Party &alice = party("alice");
    SippProcess sipp;
    sipp.registerAt(kamailio());
    sipp.start({.scenario = "spy_listener.xml", .timeout = std::chrono::seconds(60)});

    testing::FakeVexoCallingDirectory directory;
    VexoCallingController calling(alice.client(), directory);
    QStringList failures;
    auto spy = std::make_unique<ClientOperatorSpyController>(
        std::make_shared<VexoClientOperatorSpyCallingPort>(calling),
        std::make_shared<VexoApiMonitorCallsRepository>(bench.scheduler(), bench.transport(),
                                                        std::chrono::seconds(15)),
        [&failures](const VexoClientFailure &failure) { failures << failure.code(); });
    const auto state = [&spy] { return spy->state(); };

    spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Оператор 7")));
    ASSERT_TRUE(runUntil([&] {
        return state().refreshStatus() == ClientOperatorSpyRefreshStatus::ready && state().callingReady();
    })) << alice.report();
    EXPECT_EQ(state().calls().size(), 2);
    EXPECT_EQ(bench.requests(listCalls).at(0)["request"]["userId"], "op_7");

    spy->start().ignore();
    ASSERT_TRUE(runUntil([&] { return canChangeMode(state()); })) << alice.report();
    spy->toggleMicrophoneMode().ignore();
    ASSERT_TRUE(runUntil([&] {
        return state().mode() == VexoSupervisorSpyMode::whisperToOperator && !state().modePending();
    })) << alice.report();
    spy->toggleMicrophoneMode().ignore();
    ASSERT_TRUE(runUntil([&] {
        return state().mode() == VexoSupervisorSpyMode::listenOnly && !state().modePending();
    })) << alice.report();

    // The reloads go on while listening, each 5 s after the one before ended.
    ASSERT_TRUE(runUntil([&] { return bench.requests(listCalls).size() >= 3; }, std::chrono::seconds(15)));
    spy->end().ignore();
    ASSERT_TRUE(runUntil([&] { return state().phase() == ClientOperatorSpyPhase::idle; })) << alice.report();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(", ").toStdString();

    ASSERT_EQ(sipp.waitForExit(), 0) << sipp.report().toStdString();
    QString invite;
    for (const QString &message : sipp.receivedMessages())
        if (message.startsWith(u"INVITE ")) invite = message.section(u'\n', 0, 0).trimmed();
    EXPECT_TRUE(invite.startsWith(QStringLiteral("INVITE sip:user_spy%23op_7@"))) << invite.toStdString();

    const Json requests = bench.requests(listCalls);
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto at = [&](std::size_t n) {
            return QDateTime::fromString(QString::fromStdString(requests.at(n)["time"].get<std::string>()),
                                         Qt::ISODateWithMs);
        };
        const qint64 gap = at(i - 1).msecsTo(at(i));
        EXPECT_GE(gap, 5000) << i;
        EXPECT_LT(gap, 6500) << i;
    }
    spy->dispose();
    spy.reset();
    auto disposed = calling.dispose();
    EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); }));
}

INSTANTIATE_TEST_SUITE_P(Ws, ListenInOnTheWire, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
