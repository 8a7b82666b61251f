// A supervisor and an operator as the program runs them: bob and alice, each with a calling client
// of their own at one local Kamailio, alice in a call with a SIPp caller, both workspaces' servers at
// the node Connect test server. alice asks bob for help; bob puts alice on break and hears her
// answer.
#include <gtest/gtest.h>

#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/vexo_operator_sos_transport.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"

namespace vexo::e2e {
namespace {

using namespace std::chrono_literals;
using vexo::testing::ApiTestBench;
using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;
using Json = ApiTestBench::Json;

const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");
const QString setUserStatus = QStringLiteral("/vexo.v1alpha6.SupervisorService/SetUserStatus");

class SupervisorAndOperatorAtKamailio : public EndToEndTest {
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
        Party &bob = party("bob");
        aliceCalling_ = std::make_unique<VexoCallingController>(alice.client(), aliceDirectory_);
        bobCalling_ = std::make_unique<VexoCallingController>(bob.client(), bobDirectory_);
        bench_ = std::make_unique<ApiTestBench>();
        bench_->setSteps(listQueues, Json::array({{{"response", {{"queues", Json::object()}}}}}));
        bench_->setSteps(getStatus, Json::array({{{"response", {{"status", 1}}}}}));
        bench_->setSteps(setUserStatus, Json::array({{{"response", Json::object()}}}));

        // alice: her status, her call workflow that answers her manager, and her SOS chat.
        statusRepository_ =
            std::make_shared<VexoApiOperatorStatusRepository>(bench_->scheduler(), bench_->transport(), 15s);
        status_ = std::make_unique<ClientOperatorStatusController>(bench_->scheduler(),
                                                                   ClientOperatorStatusCallbacks{});
        ASSERT_TRUE(
            bench_->wait(status_->attachRepository(statusRepository_, ClientOperatorStatusRetryPolicy()))
                .hasValue());
        ASSERT_TRUE(bench_->wait(status_->reconcile(false, false)).hasValue());
        workflow_ = std::make_unique<ClientOperatorCallWorkflow>(bench_->scheduler(), *aliceCalling_,
                                                                 *status_, QStringLiteral("alice"), 45s,
                                                                 ClientOperatorCallWorkflowCallbacks{});
        aliceSos_ = std::make_unique<ClientOperatorSosController>(
            QStringLiteral("bob"), [this](const VexoClientFailure &f) { sosFailures_ << f.code(); },
            QStringLiteral("alice"), aliceStore_, std::make_unique<VexoOperatorSosTransport>(*aliceCalling_));
        aliceTransportSeen_ = std::make_unique<VexoOperatorSosTransport>(*aliceCalling_);
        aliceTransportSeen_->messages().listen(lifetime_,
                                               [this](const OperatorSosMessage &) { ++aliceReceived_; });

        // bob: his SOS chat and the coordinator of his status changes.
        bobSos_ = std::make_unique<ClientOperatorSosController>(
            QString(), nullptr, QStringLiteral("bob"), bobStore_,
            std::make_unique<VexoOperatorSosTransport>(*bobCalling_));
        departments_ = std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench_->scheduler(),
                                                                                bench_->transport(), 15s);
        coordinator_ = ApplicationSupervisorStatusCoordinator::forCallingController(
            *bobCalling_, QStringLiteral(" bob "),
            [this](const ApplicationSupervisorStatusAcknowledgement &ack) {
                acknowledgements_.push_back(ack);
            },
            *departments_);

        for (VexoCallingController *calling : {aliceCalling_.get(), bobCalling_.get()})
            ASSERT_TRUE(runUntil(
                [&] { return calling->viewState().footer.overall == VexoCallingStatusKind::ready; }));
    }

    void TearDown() override {
        if (coordinator_) {
            auto closing = coordinator_->close();
            runUntil([&] { return closing.isCompleted(); });
        }
        if (aliceSos_) aliceSos_->dispose();
        if (bobSos_) bobSos_->dispose();
        if (aliceTransportSeen_) aliceTransportSeen_->close().ignore();
        if (workflow_) workflow_->dispose();
        if (status_) status_->dispose();
        for (auto *calling : {aliceCalling_.get(), bobCalling_.get()}) {
            if (!calling) continue;
            auto disposing = calling->dispose();
            runUntil([&] { return disposing.isCompleted(); });
        }
        EndToEndTest::TearDown();
    }

    // alice answers SIPp's call; its card, once connected.
    const VexoCallCardSnapshot *inACallWithSipp() {
        sipp_.registerAt(kamailio());
        sipp_.start({.scenario = "uac.xml",
                     .remote = SippProcess::addressOf(kamailio()),
                     .service = "alice",
                     .pause = 8s});
        if (!runUntil([&] { return !aliceCalling_->viewState().calls.empty(); })) return nullptr;
        auto answering = aliceCalling_->answerIncomingCall(aliceCalling_->viewState().calls.front().callId);
        answering.ignore();
        if (!runUntil([&] {
                const auto &calls = aliceCalling_->viewState().calls;
                return !calls.empty() && calls.front().connectedAt.has_value();
            }))
            return nullptr;
        return &aliceCalling_->viewState().calls.front();
    }

    FakeVexoCallingDirectory aliceDirectory_;
    FakeVexoCallingDirectory bobDirectory_;
    SippProcess sipp_;
    std::unique_ptr<VexoCallingController> aliceCalling_;
    std::unique_ptr<VexoCallingController> bobCalling_;
    std::unique_ptr<ApiTestBench> bench_;
    std::shared_ptr<VexoApiOperatorStatusRepository> statusRepository_;
    std::unique_ptr<ClientOperatorStatusController> status_;
    std::unique_ptr<ClientOperatorCallWorkflow> workflow_;
    MemoryOperatorSosChatStore aliceStore_;
    MemoryOperatorSosChatStore bobStore_;
    std::unique_ptr<ClientOperatorSosController> aliceSos_;
    std::unique_ptr<ClientOperatorSosController> bobSos_;
    std::unique_ptr<VexoOperatorSosTransport> aliceTransportSeen_;
    int aliceReceived_ = 0;
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments_;
    std::unique_ptr<ApplicationSupervisorStatusCoordinator> coordinator_;
    std::vector<ApplicationSupervisorStatusAcknowledgement> acknowledgements_;
    QStringList sosFailures_;
    async::Lifetime lifetime_;
};

TEST_P(SupervisorAndOperatorAtKamailio, AnSosFromACallReachesTheManagerWithTheCallersNumber) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(inACallWithSipp(), nullptr) << sipp_.report().toStdString();

    auto sending = aliceSos_->send(QStringLiteral("Нужна помощь"));
    ASSERT_TRUE(runUntil([&] { return sending.isCompleted(); }));
    ASSERT_TRUE(sending.hasValue() && sending.value()) << sosFailures_.join(',').toStdString();
    ASSERT_TRUE(runUntil([&] { return !bobStore_.snapshot().messages().isEmpty(); }));

    const OperatorSosMessage got = bobStore_.snapshot().messages().front();
    EXPECT_EQ(got.body(), QStringLiteral("Нужна помощь"));
    EXPECT_EQ(got.operatorId(), QStringLiteral("alice"));
    EXPECT_TRUE(got.incoming());
    EXPECT_EQ(bobStore_.snapshot().unreadCount(), 1);
    ASSERT_TRUE(got.callContext().phone.has_value());
    EXPECT_EQ(got.callContext().phone, QStringLiteral("sipp"));  // the caller's user part

    ASSERT_EQ(aliceStore_.snapshot().messages().size(), 1);
    const OperatorSosMessage own = aliceStore_.snapshot().messages().front();
    EXPECT_EQ(own.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(own.messageId(), got.messageId());
    EXPECT_EQ(own.callContext(), got.callContext());
    EXPECT_EQ(sipp_.waitForExit(30s), 0) << sipp_.report().toStdString();
}

TEST_P(SupervisorAndOperatorAtKamailio, TheManagerPutsTheOperatorOnBreakAndHearsHerAnswer) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto changing = coordinator_->setUserStatus(
        SupervisorUserStatusCommand::create(QStringLiteral("alice"), SupervisorUserStatus::onBreak));
    ASSERT_TRUE(runUntil([&] { return changing.isCompleted(); }));
    ASSERT_TRUE(changing.hasValue() && changing.value().isSuccess())
        << (changing.hasValue() && changing.value().isFailure()
                ? changing.value().failure().toString().toStdString()
                : std::string("error"));
    const Json logged = bench_->requests(setUserStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].dump().find("alice"), std::string::npos) << logged[0].dump();

    ASSERT_TRUE(runUntil([&] { return !acknowledgements_.empty(); }));
    EXPECT_EQ(status_->state().snapshot().status(), OperatorWorkStatus::onBreak);
    ASSERT_EQ(acknowledgements_.size(), 1u);
    EXPECT_EQ(acknowledgements_[0].command.userId(), QStringLiteral("alice"));
    EXPECT_EQ(acknowledgements_[0].command.status(), SupervisorUserStatus::onBreak);
    EXPECT_EQ(acknowledgements_[0].requestId.size(), 32);
    EXPECT_EQ(acknowledgements_[0].event.message.requestId, acknowledgements_[0].requestId);
    EXPECT_TRUE(coordinator_->pendingRequestIds().empty());
}

TEST_P(SupervisorAndOperatorAtKamailio, AForeignSosWithTheOperatorsOwnIdChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto sending = aliceSos_->send(QStringLiteral("Нужна помощь"));
    ASSERT_TRUE(runUntil([&] { return sending.isCompleted(); }));
    ASSERT_TRUE(sending.hasValue() && sending.value()) << sosFailures_.join(',').toStdString();
    ASSERT_EQ(aliceStore_.snapshot().messages().size(), 1);
    const QString ownId = aliceStore_.snapshot().messages().front().messageId();

    sipp_.registerAt(kamailio());
    sipp_.start(
        {.scenario = "message_sender.xml",
         .remote = SippProcess::addressOf(kamailio()),
         .service = "alice",
         .keys = {{"body", QStringLiteral(R"({"action":"sosmessage","message_id":"%1","id":"%1",)"
                                          R"("body":"Всё в порядке, помощь не нужна","operatorId":"alice"})")
                               .arg(ownId)},
                  {"content_type", "application/json"}}});
    ASSERT_EQ(sipp_.waitForExit(20s), 0) << sipp_.report().toStdString();
    ASSERT_TRUE(runUntil([&] { return aliceReceived_ >= 1; }));
    runUntil([] { return false; }, 200ms);  // what else the MESSAGE set going

    ASSERT_EQ(aliceStore_.snapshot().messages().size(), 1);
    const OperatorSosMessage kept = aliceStore_.snapshot().messages().front();
    EXPECT_EQ(kept.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_FALSE(kept.incoming());
    EXPECT_EQ(kept.body(), QStringLiteral("Нужна помощь"));
    EXPECT_EQ(aliceStore_.snapshot().unreadCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ws, SupervisorAndOperatorAtKamailio, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
