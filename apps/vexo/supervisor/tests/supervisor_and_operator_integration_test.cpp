// A supervisor and an operator as the program runs them: each with a calling client of their own at
// one local Kamailio, both workspaces' servers at the node Connect test server in its demo mode.
// In the first cases bob supervises alice, who takes a call from a SIPp caller and asks bob for
// help, and bob puts her on break and hears her answer. In the last ones the demo's own roles hold:
// alice supervises the first line on her departments page and changes bob's status there.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "apps/vexo/supervisor/application_supervisor_status_coordinator.h"
#include "client_operator/sos/client_operator_sos_controller.h"
#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/vexo_operator_sos_transport.h"
#include "client_operator/status/client_operator_call_workflow.h"
#include "client_supervisor/departments/ui/client_supervisor_departments_page.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/application/testing/end_to_end_harness.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/operator/vexo_api_operator_status_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_client_services/vexo_client_interceptors.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::e2e {
namespace {

using namespace std::chrono_literals;
using vexo::testing::ApiTestBench;
using vexo::testing::FakeVexoCallingDirectory;
using vexo::testing::SippProcess;
using Json = ApiTestBench::Json;
using DepartmentsPage = ClientSupervisorDepartmentsPage;

const QString getStatus = QStringLiteral("/vexo.v1alpha6.OperatorService/GetStatus");
const QString listQueues = QStringLiteral("/vexo.v1alpha6.OperatorService/ListQueues");
const QString setUserStatus = QStringLiteral("/vexo.v1alpha6.SupervisorService/SetUserStatus");

// A transport signed in as one of the demo's accounts.
ApiTestBench::Options as(const QString &user) {
    const QByteArray credentials = (user + ":" + user + "-test-password").toUtf8().toBase64();
    return {.interceptors = {
                staticHeadersInterceptor({{QStringLiteral("authorization"),
                                           QStringLiteral("Basic ") + QString::fromLatin1(credentials)}})}};
}

// The action of an application message's JSON body, lower-cased.
QString actionOf(const IncomingCallingMessage &message) {
    return QJsonDocument::fromJson(message.body().toUtf8()).object().value("action").toString().toLower();
}

// The SIP MESSAGE requests Kamailio has taken in so far (a challenged one twice), and those it relayed.
qsizetype messagesAtKamailio(const QString &log) {
    return log.count(QStringLiteral("REQ MESSAGE "));
}
qsizetype messagesRelayedByKamailio(const QString &log) {
    return log.count(QStringLiteral("relay MESSAGE "));
}

class SupervisorAndOperatorAtKamailio : public EndToEndTest {
protected:
    static void SetUpTestSuite() {
        EndToEndTest::SetUpTestSuite();
        ApiTestBench::startServer({.requestPathPrefix = {}, .demo = true});
    }
    static void TearDownTestSuite() {
        ApiTestBench::stopServer();
        EndToEndTest::TearDownTestSuite();
    }

    // `supervisor` manages `operatorId`: the operator's status, the call workflow that obeys the
    // supervisor and the SOS chat; the supervisor's SOS chat and the coordinator of status changes.
    void start(const QString &supervisor, const QString &operatorId) {
        Party &operatorParty = party(operatorId);
        Party &supervisorParty = party(supervisor);
        operatorParty_ = &operatorParty;
        supervisorParty_ = &supervisorParty;
        operatorCalling_ =
            std::make_unique<VexoCallingController>(operatorParty.client(), operatorDirectory_);
        supervisorCalling_ =
            std::make_unique<VexoCallingController>(supervisorParty.client(), supervisorDirectory_);
        // Both benches before any step: each clears the server's scenario and log when it is made.
        operatorBench_ = std::make_unique<ApiTestBench>(as(operatorId));
        supervisorBench_ = std::make_unique<ApiTestBench>(as(supervisor));
        operatorBench_->setSteps(listQueues, Json::array({{{"response", {{"queues", Json::object()}}}}}));
        operatorBench_->setSteps(getStatus, Json::array({{{"response", {{"status", 1}}}}}));

        statusRepository_ = std::make_shared<VexoApiOperatorStatusRepository>(
            operatorBench_->scheduler(), operatorBench_->transport(), 15s);
        status_ = std::make_unique<ClientOperatorStatusController>(operatorBench_->scheduler(),
                                                                   ClientOperatorStatusCallbacks{});
        ASSERT_TRUE(
            operatorBench_
                ->wait(status_->attachRepository(statusRepository_, ClientOperatorStatusRetryPolicy()))
                .hasValue());
        ASSERT_TRUE(operatorBench_->wait(status_->reconcile(false, false)).hasValue());
        workflow_ = std::make_unique<ClientOperatorCallWorkflow>(operatorBench_->scheduler(),
                                                                 *operatorCalling_, *status_, operatorId, 45s,
                                                                 ClientOperatorCallWorkflowCallbacks{});
        operatorSos_ = std::make_unique<ClientOperatorSosController>(
            supervisor, [this](const VexoClientFailure &f) { sosFailures_ << f.code(); }, operatorId,
            operatorStore_, std::make_unique<VexoOperatorSosTransport>(*operatorCalling_));
        operatorTransportSeen_ = std::make_unique<VexoOperatorSosTransport>(*operatorCalling_);
        operatorTransportSeen_->messages().listen(
            lifetime_, [this](const OperatorSosMessage &) { ++operatorReceived_; });

        supervisorSos_ = std::make_unique<ClientOperatorSosController>(
            QString(), nullptr, supervisor, supervisorStore_,
            std::make_unique<VexoOperatorSosTransport>(*supervisorCalling_));
        departments_ = std::make_shared<VexoApiSupervisorDepartmentsRepository>(
            supervisorBench_->scheduler(), supervisorBench_->transport(), 15s);
        coordinator_ = ApplicationSupervisorStatusCoordinator::forCallingController(
            *supervisorCalling_, " " + supervisor + " ",
            [this](const ApplicationSupervisorStatusAcknowledgement &ack) {
                acknowledgements_.push_back(ack);
            },
            *departments_);

        for (VexoCallingController *calling : {operatorCalling_.get(), supervisorCalling_.get()})
            ASSERT_TRUE(runUntil(
                [&] { return calling->viewState().footer.overall == VexoCallingStatusKind::ready; }));
    }

    // The supervisor's departments page on the first line, as the workspace host builds it for the
    // session of generation 1: its status changes go to the session's coordinator. Returns once the
    // operator's row shows the operator's presence.
    void openDepartments(const QString &operatorId) {
        directory_ = CachedDirectoryRepository::forTransport(
            supervisorBench_->scheduler(), DirectoryCachePolicy(), 15s, supervisorBench_->transport());
        monitor_ = std::make_shared<VexoManagedClientCallsMonitor>(
            std::make_shared<VexoApiClientCallsGateway>(supervisorBench_->transport()),
            supervisorBench_->scheduler());
        ClientSupervisorDependencies dependencies;
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory_;
        dependencies.directoryRepository = directory_;
        dependencies.departments = departments_;
        dependencies.clientCalls = monitor_;
        cache_ = std::make_unique<ClientPageSnapshotCache>(supervisorBench_->scheduler());
        page_ = new DepartmentsPage(
            {.route = ClientSupervisorRoute::departmentDetail(QStringLiteral("d-demo")),
             .dependencies = dependencies,
             .pageState = &pageState_,
             .snapshotCache = cache_.get(),
             .onNavigate = [](const ClientApplicationRoute &) {},
             .onChangeUserStatus =
                 [this](const SupervisorUserStatusCommand &command) {
                     return coordinator_->setUserStatus(command);
                 },
             .onFailure = [this](const VexoClientFailure &f) { pageFailures_ << f.code(); }});
        theme_.setChild(page_);
        theme_.resize(1280, 720);
        theme_.show();
        ASSERT_TRUE(runUntil(
            [&] {
                // The operator's live state exists once the department has loaded.
                return page_->controller().liveStateFor(operatorId)->value().hasPresence &&
                       bar(operatorId) != nullptr;
            },
            30s))
            << describe(page_->controller().state()) << pageFailures_.join(", ").toStdString();
    }
    static std::string describe(const ClientSupervisorDepartmentsState &state) {
        QStringList users;
        for (const auto &user : state.users) users << user.id;
        return QStringLiteral("loading %1, snapshot %2, failure %3, departments %4, users %5, live %6; ")
            .arg(state.loading)
            .arg(state.hasSnapshot)
            .arg(state.failure ? state.failure->toString() : QString())
            .arg(state.departments.size())
            .arg(users.join(','))
            .arg(state.monitorSnapshot.live())
            .toStdString();
    }

    void TearDown() override {
        if (page_) {
            theme_.setChild(nullptr);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            page_ = nullptr;
        }
        if (monitor_) supervisorBench_->wait(monitor_->close()).ignore();
        if (directory_) supervisorBench_->wait(directory_->close()).ignore();
        if (coordinator_) {
            auto closing = coordinator_->close();
            runUntil([&] { return closing.isCompleted(); });
        }
        if (operatorSos_) operatorSos_->dispose();
        if (supervisorSos_) supervisorSos_->dispose();
        if (operatorTransportSeen_) operatorTransportSeen_->close().ignore();
        if (workflow_) workflow_->dispose();
        if (status_) status_->dispose();
        for (auto *calling : {operatorCalling_.get(), supervisorCalling_.get()}) {
            if (!calling) continue;
            auto disposing = calling->dispose();
            runUntil([&] { return disposing.isCompleted(); });
        }
        EndToEndTest::TearDown();
    }

    // The operator answers SIPp's call; its card, once connected.
    const VexoCallCardSnapshot *inACallWithSipp(const QString &operatorId) {
        sipp_.registerAt(kamailio());
        sipp_.start({.scenario = "uac.xml",
                     .remote = SippProcess::addressOf(kamailio()),
                     .service = operatorId,
                     .pause = 8s});
        if (!runUntil([&] { return !operatorCalling_->viewState().calls.empty(); })) return nullptr;
        auto answering =
            operatorCalling_->answerIncomingCall(operatorCalling_->viewState().calls.front().callId);
        answering.ignore();
        if (!runUntil([&] {
                const auto &calls = operatorCalling_->viewState().calls;
                return !calls.empty() && calls.front().connectedAt.has_value();
            }))
            return nullptr;
        return &operatorCalling_->viewState().calls.front();
    }

    template <class T = QWidget>
    T *find(const QString &key) const {
        return page_->findChild<T *>(key);
    }
    QWidget *bar(const QString &userId) const { return find(DepartmentsPage::presenceKeyPrefix + userId); }
    // The colour the operator's status bar is painted in.
    QColor barColour(const QString &userId) const {
        QWidget *shown = bar(userId);
        const QImage image = shown->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // Selects the operator's row with the mouse, drafts the status offered under `label` and presses
    // the apply button.
    void selectAndApply(const QString &userId, const QString &label) {
        QTest::mouseClick(bar(userId), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] {
            const auto &selected = page_->controller().state().selectedUser;
            return selected && selected->id == userId;
        }));
        auto *status = find<VexoComboBox>(DepartmentsPage::statusKey);
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(status->isEnabled());
        const auto &items = status->props().items;
        const auto item =
            std::find_if(items.begin(), items.end(), [&](const auto &i) { return i.label == label; });
        ASSERT_NE(item, items.end()) << label.toStdString();
        status->choose(item->value);
        ASSERT_TRUE(runUntil([&] { return page_->controller().state().statusDraft.has_value(); }));
        auto *apply = find<VexoButton>(DepartmentsPage::applyKey);
        ASSERT_TRUE(runUntil([&] { return apply->isEnabled(); }));
        QTest::mouseClick(apply, Qt::LeftButton);
    }
    bool submitted() {
        return runUntil([&] {
            const auto &state = page_->controller().state();
            return !state.statusSubmitting && !coordinator_->isBusy();
        });
    }
    QStringList received(const Party &party) const {
        QStringList actions;
        for (const auto &message : party.messages()) actions << actionOf(message);
        return actions;
    }

    FakeVexoCallingDirectory operatorDirectory_;
    FakeVexoCallingDirectory supervisorDirectory_;
    SippProcess sipp_;
    Party *operatorParty_ = nullptr;
    Party *supervisorParty_ = nullptr;
    std::unique_ptr<VexoCallingController> operatorCalling_;
    std::unique_ptr<VexoCallingController> supervisorCalling_;
    std::unique_ptr<ApiTestBench> operatorBench_;
    std::unique_ptr<ApiTestBench> supervisorBench_;
    std::shared_ptr<VexoApiOperatorStatusRepository> statusRepository_;
    std::unique_ptr<ClientOperatorStatusController> status_;
    std::unique_ptr<ClientOperatorCallWorkflow> workflow_;
    MemoryOperatorSosChatStore operatorStore_;
    MemoryOperatorSosChatStore supervisorStore_;
    std::unique_ptr<ClientOperatorSosController> operatorSos_;
    std::unique_ptr<ClientOperatorSosController> supervisorSos_;
    std::unique_ptr<VexoOperatorSosTransport> operatorTransportSeen_;
    int operatorReceived_ = 0;
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments_;
    std::unique_ptr<ApplicationSupervisorStatusCoordinator> coordinator_;
    std::vector<ApplicationSupervisorStatusAcknowledgement> acknowledgements_;
    QStringList sosFailures_;
    std::shared_ptr<CachedDirectoryRepository> directory_;
    std::shared_ptr<VexoManagedClientCallsMonitor> monitor_;
    MemoryClientPageStateStore pageState_;
    std::unique_ptr<ClientPageSnapshotCache> cache_;
    VexoThemeScope theme_{VexoThemeData::defaultLight()};
    DepartmentsPage *page_ = nullptr;
    QStringList pageFailures_;
    async::Lifetime lifetime_;
};

TEST_P(SupervisorAndOperatorAtKamailio, AnSosFromACallReachesTheManagerWithTheCallersNumber) {
    ASSERT_NO_FATAL_FAILURE(start("bob", "alice"));
    ASSERT_NE(inACallWithSipp("alice"), nullptr) << sipp_.report().toStdString();

    auto sending = operatorSos_->send(QStringLiteral("Нужна помощь"));
    ASSERT_TRUE(runUntil([&] { return sending.isCompleted(); }));
    ASSERT_TRUE(sending.hasValue() && sending.value()) << sosFailures_.join(',').toStdString();
    ASSERT_TRUE(runUntil([&] { return !supervisorStore_.snapshot().messages().isEmpty(); }));

    const OperatorSosMessage got = supervisorStore_.snapshot().messages().front();
    EXPECT_EQ(got.body(), QStringLiteral("Нужна помощь"));
    EXPECT_EQ(got.operatorId(), QStringLiteral("alice"));
    EXPECT_TRUE(got.incoming());
    EXPECT_EQ(supervisorStore_.snapshot().unreadCount(), 1);
    ASSERT_TRUE(got.callContext().phone.has_value());
    EXPECT_EQ(got.callContext().phone, QStringLiteral("sipp"));  // the caller's user part

    ASSERT_EQ(operatorStore_.snapshot().messages().size(), 1);
    const OperatorSosMessage own = operatorStore_.snapshot().messages().front();
    EXPECT_EQ(own.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(own.messageId(), got.messageId());
    EXPECT_EQ(own.callContext(), got.callContext());
    EXPECT_EQ(sipp_.waitForExit(30s), 0) << sipp_.report().toStdString();
}

TEST_P(SupervisorAndOperatorAtKamailio, TheManagerPutsTheOperatorOnBreakAndHearsHerAnswer) {
    ASSERT_NO_FATAL_FAILURE(start("bob", "alice"));
    supervisorBench_->setSteps(setUserStatus, Json::array({{{"response", Json::object()}}}));
    auto changing = coordinator_->setUserStatus(
        SupervisorUserStatusCommand::create(QStringLiteral("alice"), SupervisorUserStatus::onBreak));
    ASSERT_TRUE(runUntil([&] { return changing.isCompleted(); }));
    ASSERT_TRUE(changing.hasValue() && changing.value().isSuccess())
        << (changing.hasValue() && changing.value().isFailure()
                ? changing.value().failure().toString().toStdString()
                : std::string("error"));
    const Json logged = supervisorBench_->requests(setUserStatus);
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
    ASSERT_NO_FATAL_FAILURE(start("bob", "alice"));
    auto sending = operatorSos_->send(QStringLiteral("Нужна помощь"));
    ASSERT_TRUE(runUntil([&] { return sending.isCompleted(); }));
    ASSERT_TRUE(sending.hasValue() && sending.value()) << sosFailures_.join(',').toStdString();
    ASSERT_EQ(operatorStore_.snapshot().messages().size(), 1);
    const QString ownId = operatorStore_.snapshot().messages().front().messageId();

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
    ASSERT_TRUE(runUntil([&] { return operatorReceived_ >= 1; }));
    runUntil([] { return false; }, 200ms);  // what else the MESSAGE set going

    ASSERT_EQ(operatorStore_.snapshot().messages().size(), 1);
    const OperatorSosMessage kept = operatorStore_.snapshot().messages().front();
    EXPECT_EQ(kept.deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_FALSE(kept.incoming());
    EXPECT_EQ(kept.body(), QStringLiteral("Нужна помощь"));
    EXPECT_EQ(operatorStore_.snapshot().unreadCount(), 0);
}

TEST_P(SupervisorAndOperatorAtKamailio, AliceSetsBobOnBreakFromHerDepartmentsPageAndHearsHisAnswer) {
    ASSERT_NO_FATAL_FAILURE(start("alice", "bob"));
    ASSERT_NO_FATAL_FAILURE(openDepartments("bob"));
    const QColor onBreak = VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::onBreak, theme_.data());
    EXPECT_EQ(barColour("bob"),
              VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::available, theme_.data()));
    const qsizetype relayedBefore = messagesRelayedByKamailio(kamailio().log());
    ASSERT_NO_FATAL_FAILURE(selectAndApply("bob", QStringLiteral("Перерыв")));
    ASSERT_TRUE(submitted());
    EXPECT_FALSE(page_->controller().state().statusFailure);

    const Json logged = supervisorBench_->requests(setUserStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["request"]["userId"], "bob") << logged[0].dump();
    EXPECT_EQ(logged[0]["request"]["status"], "OPERATOR_STATUS_ON_BREAK") << logged[0].dump();

    // bob's client hears the change through Kamailio, takes the break and answers alice.
    ASSERT_TRUE(runUntil([&] { return !acknowledgements_.empty(); }));
    EXPECT_EQ(received(*operatorParty_), QStringList{"updatestatus"});
    EXPECT_EQ(received(*supervisorParty_), QStringList{"answeredchangestatus"});
    EXPECT_EQ(messagesRelayedByKamailio(kamailio().log()) - relayedBefore, 2);
    EXPECT_TRUE(
        kamailio().log().contains(QRegularExpression(R"(REQ MESSAGE from \S+ proto=ws ru=sip:bob@)")));
    EXPECT_EQ(status_->state().snapshot().status(), OperatorWorkStatus::onBreak);
    ASSERT_EQ(acknowledgements_.size(), 1u);
    EXPECT_EQ(acknowledgements_[0].command.userId(), QStringLiteral("bob"));
    EXPECT_EQ(acknowledgements_[0].command.status(), SupervisorUserStatus::onBreak);
    EXPECT_EQ(acknowledgements_[0].event.message.requestId, acknowledgements_[0].requestId);
    EXPECT_TRUE(coordinator_->pendingRequestIds().empty());

    // The demo's presence stream turns bob's bar to the break colour; the break is still offered.
    ASSERT_TRUE(runUntil([&] { return barColour("bob") == onBreak; }))
        << barColour("bob").name().toStdString();
    EXPECT_EQ(find(DepartmentsPage::presenceTooltipKeyPrefix + "bob")->toolTip(), QStringLiteral("Перерыв"));
    auto *status = find<VexoComboBox>(DepartmentsPage::statusKey);
    EXPECT_TRUE(status->isEnabled());
    EXPECT_GE(status->findText(QStringLiteral("Перерыв")), 0);
    EXPECT_TRUE(pageFailures_.isEmpty()) << pageFailures_.join(", ").toStdString();
}

TEST_P(SupervisorAndOperatorAtKamailio, TakingBobOfflineFromThePageAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(start("alice", "bob"));
    ASSERT_NO_FATAL_FAILURE(openDepartments("bob"));
    ASSERT_NO_FATAL_FAILURE(selectAndApply("bob", QStringLiteral("Офлайн")));
    VexoContentDialog *dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = theme_.findChild<VexoContentDialog *>(
            QStringLiteral("client-supervisor-departments-offline-dialog"));
        return dialog != nullptr && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->props().title, QStringLiteral("Перевести оператора в офлайн?"));
    runUntil([] { return false; }, 300ms);  // what a change sent without asking would have set going
    EXPECT_TRUE(supervisorBench_->requests(setUserStatus).empty());
    EXPECT_TRUE(received(*operatorParty_).isEmpty());

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !acknowledgements_.empty(); }));
    const Json logged = supervisorBench_->requests(setUserStatus);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["request"]["status"], "OPERATOR_STATUS_OFFLINE") << logged[0].dump();
    EXPECT_EQ(acknowledgements_[0].command.status(), SupervisorUserStatus::offline);
}

TEST_P(SupervisorAndOperatorAtKamailio, AFailedServerStepShowsItsMessageOnThePageAndSendsNoMessage) {
    ASSERT_NO_FATAL_FAILURE(start("alice", "bob"));
    const QString refused = QStringLiteral("Недостаточно прав для смены статуса оператора.");
    supervisorBench_->setSteps(
        setUserStatus,
        Json::array({{{"error", {{"code", "permission_denied"}, {"message", refused.toStdString()}}}}}));
    ASSERT_NO_FATAL_FAILURE(openDepartments("bob"));
    const qsizetype messagesBefore = messagesAtKamailio(kamailio().log());
    ASSERT_NO_FATAL_FAILURE(selectAndApply("bob", QStringLiteral("Перерыв")));
    ASSERT_TRUE(submitted());

    ASSERT_EQ(supervisorBench_->requests(setUserStatus).size(), 1u);
    VexoInfoBar *error = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto *bar : page_->findChildren<VexoInfoBar *>())
            if (bar->isVisible() &&
                bar->props().title == QStringLiteral("Не удалось завершить смену статуса"))
                error = bar;
        return error != nullptr;
    }));
    EXPECT_EQ(error->props().content, refused);

    runUntil([] { return false; }, 500ms);  // what a MESSAGE would have needed to reach Kamailio
    EXPECT_EQ(messagesAtKamailio(kamailio().log()), messagesBefore) << kamailio().log().toStdString();
    EXPECT_TRUE(received(*operatorParty_).isEmpty());
    EXPECT_TRUE(acknowledgements_.empty());
    EXPECT_TRUE(coordinator_->pendingRequestIds().empty());
    EXPECT_EQ(status_->state().snapshot().status(), OperatorWorkStatus::available);
}

INSTANTIATE_TEST_SUITE_P(Ws, SupervisorAndOperatorAtKamailio, ::testing::Values("ws"));

}  // namespace
}  // namespace vexo::e2e
