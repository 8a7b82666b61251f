// The call workflow as the program runs it: alice's calling client at a local Kamailio with SIPp
// far ends, the status controller over the real status repository at the node Connect test
// server, whose request log shows what the workflow had the server do.
#include <gtest/gtest.h>

#include "client_operator/status/client_operator_call_workflow.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo::e2e {
namespace {

using namespace std::chrono_literals;
using vexo::testing::ApiTestBench;
using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;
using Json = ApiTestBench::Json;

const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString setStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/SetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");

class CallWorkflowAtKamailio : public EndToEndTest {
protected:
    static void SetUpTestSuite() {
        EndToEndTest::SetUpTestSuite();
        ApiTestBench::startServer();
    }
    static void TearDownTestSuite() {
        ApiTestBench::stopServer();
        EndToEndTest::TearDownTestSuite();
    }

    void start() {
        Party &alice = party("alice");
        controller_ = std::make_unique<VexoCallingController>(alice.client(), directory_);
        bench_ = std::make_unique<ApiTestBench>();
        bench_->setSteps(listQueues,
                         Json::array({{{"response", {{"queues", {{"q1", {{"postProcessing", "2s"}}}}}}}}}));
        bench_->setSteps(getStatus, Json::array({{{"response", {{"status", 1}}}}}));
        repository_ =
            std::make_shared<VexoApiOperatorStatusRepository>(bench_->scheduler(), bench_->transport(), 15s);
        status_ = std::make_unique<ClientOperatorStatusController>(bench_->scheduler(),
                                                                   ClientOperatorStatusCallbacks{});
        ASSERT_TRUE(bench_->wait(status_->attachRepository(repository_, ClientOperatorStatusRetryPolicy()))
                        .hasValue());
        ASSERT_TRUE(bench_->wait(status_->reconcile(false, false)).hasValue());
        workflow_ = std::make_unique<ClientOperatorCallWorkflow>(
            bench_->scheduler(), *controller_, *status_, QStringLiteral("alice"), 45s,
            ClientOperatorCallWorkflowCallbacks{
                .onIssue = [this](const ClientOperatorCallWorkflowIssue &i) { issues_.push_back(i.code); },
                .onRemoteStatusChange =
                    [this](const ClientOperatorRemoteStatusChange &c) { changes_.push_back(c); }});
        sipp_.registerAt(kamailio());
        ASSERT_TRUE(runUntil(
            [&] { return controller_->viewState().footer.overall == VexoCallingStatusKind::ready; }));
    }

    void TearDown() override {
        if (workflow_) workflow_->dispose();
        if (status_) status_->dispose();
        if (controller_) {
            auto disposing = controller_->dispose();
            runUntil([&] { return disposing.isCompleted(); });
        }
        EndToEndTest::TearDown();
    }

    void sendCommand(const char *managerId, const char *requestId) {
        sipp_.start({.scenario = "message_sender.xml",
                     .remote = SippProcess::addressOf(kamailio()),
                     .service = "alice",
                     .keys = {{"body", QStringLiteral(
                                           R"({"action":"UpdateStatus","state":"on break","managerId":"%1",)"
                                           R"("operatorId":"alice","requestId":"%2"})")
                                           .arg(QString::fromUtf8(managerId), QString::fromUtf8(requestId))},
                              {"content_type", "application/json"}}});
        ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    }

    FakeVexoCallingDirectory directory_;
    SippProcess sipp_;
    std::unique_ptr<VexoCallingController> controller_;
    std::unique_ptr<ApiTestBench> bench_;
    std::shared_ptr<VexoApiOperatorStatusRepository> repository_;
    std::unique_ptr<ClientOperatorStatusController> status_;
    std::unique_ptr<ClientOperatorCallWorkflow> workflow_;
    QStringList issues_;
    std::vector<ClientOperatorRemoteStatusChange> changes_;
};

TEST_P(CallWorkflowAtKamailio, AQueueCallPutsTheOperatorInPostProcessingAndTheQueueTimeBringsThemBack) {
    ASSERT_NO_FATAL_FAILURE(start());
    sipp_.start({.scenario = "uac_queue_headers.xml",
                 .remote = SippProcess::addressOf(kamailio()),
                 .service = "alice",
                 .keys = {{"queue", "q1"},
                          {"campaign_id", ""},
                          {"interaction_id", "int-1"},
                          {"remote_party_id", "<sip:caller-1@pbx>;party=calling"},
                          {"answer_after", ""}},
                 .pause = 3s});
    ASSERT_TRUE(runUntil([&] { return !controller_->viewState().calls.empty(); }))
        << sipp_.report().toStdString();
    auto answering = controller_->answerIncomingCall(controller_->viewState().calls.front().callId);
    ASSERT_TRUE(runUntil([&] { return bench_->requests(setStatus).size() >= 1; }));
    const Json first = bench_->requests(setStatus)[0];
    EXPECT_EQ(first["fields"]["status"], 2) << first.dump();
    EXPECT_TRUE(first["fields"]["meta"].contains("postProcessingCallId")) << first.dump();
    EXPECT_TRUE(first["fields"]["meta"].contains("postProcessingPhone")) << first.dump();
    EXPECT_FALSE(controller_->viewState().calls.empty());  // asked while the call is up

    ASSERT_TRUE(
        runUntil([&] { return workflow_->state().mode == ClientOperatorCallAreaMode::postProcessing; }));
    const auto ended = QDateTime::currentDateTime();
    ASSERT_TRUE(runUntil([&] { return bench_->requests(setStatus).size() >= 2; }, 10s));
    const auto waited = ended.msecsTo(QDateTime::currentDateTime());
    EXPECT_EQ(bench_->requests(setStatus)[1]["fields"]["status"], 1);
    EXPECT_GE(waited, 1000);
    EXPECT_LE(waited, 4000);
    EXPECT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
}

TEST_P(CallWorkflowAtKamailio, TheManagersCommandIsAdoptedAcknowledgedAndRefusesTheNextCallAsBusy) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto writes = bench_->requests(setStatus).size();
    ASSERT_NO_FATAL_FAILURE(sendCommand("sipp", "r-1"));
    sipp_.start({.scenario = "message_receiver.xml"});
    ASSERT_TRUE(runUntil([&] { return !changes_.empty(); }));
    EXPECT_EQ(changes_[0].origin, ClientOperatorRemoteStatusOrigin::supervisor);
    EXPECT_EQ(status_->state().snapshot().status(), OperatorWorkStatus::onBreak);
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    const QString log = sipp_.traceLog();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("body":"COMPLETED")"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(R"("requestId":"r-1")"))) << log.toStdString();
    EXPECT_EQ(bench_->requests(setStatus).size(), writes);  // adopted, not written

    runUntil([] { return false; }, 500ms);  // the admission reaches the worker
    sipp_.start(
        {.scenario = "uac_refused.xml", .remote = SippProcess::addressOf(kamailio()), .service = "alice"});
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    EXPECT_TRUE(sipp_.messageLog().contains(QStringLiteral("SIP/2.0 486")))
        << sipp_.messageLog().toStdString();
}

TEST_P(CallWorkflowAtKamailio, ACommandNamingAnotherManagerIsDropped) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(sendCommand("bob", "r-2"));
    ASSERT_TRUE(runUntil([&] { return !issues_.empty(); }));
    EXPECT_EQ(issues_, QStringList{QStringLiteral("operator.remote_status_sender_mismatch")});
    EXPECT_TRUE(changes_.empty());
    EXPECT_NE(status_->state().snapshot().status(), OperatorWorkStatus::onBreak);
}

INSTANTIATE_TEST_SUITE_P(Ws, CallWorkflowAtKamailio, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
