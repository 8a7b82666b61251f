#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Page = ClientSupervisorOutboundCampaignDetailPage;
using Tab = ClientSupervisorOutboundDetailTab;
using Status = SupervisorAgentStatus;

// A gateway whose pick waits for the test.
class HeldFiles : public VexoLocalFileGateway {
public:
    async::Future<std::optional<VexoLocalFile>> pickFile(VexoLocalFilePickRequest request) override {
        requests.append(request);
        return pick.future();
    }
    QList<VexoLocalFilePickRequest> requests;
    async::Completer<std::optional<VexoLocalFile>> pick;
};

SupervisorCampaignAgent agent(const QString &userId, Status status = Status::active, int successful = 1) {
    return SupervisorCampaignAgent({.userId = userId, .status = status, .callsSuccessful = successful});
}

SupervisorOutboundCustomer customer(const QString &id) {
    return SupervisorOutboundCustomer({.customerId = id, .phone = u"+7900"_s + id});
}

class OutboundCampaignDetailPageTest : public ::testing::Test {
protected:
    OutboundCampaignDetailPageTest() : scope(VexoThemeData::defaultLight()) {
        QList<DirectoryUser> users;
        for (int i = 0; i < 40; ++i)
            users.append(
                DirectoryUser{.id = u"u-%1"_s.arg(i), .name = u"Агент %1"_s.arg(i, 2, 10, QLatin1Char('0'))});
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = users,
             .queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s}},
             .outboundCampaigns = {DirectoryOutboundCampaign{.id = u"c-1"_s, .title = u"Весна"_s},
                                   DirectoryOutboundCampaign{.id = u"c-untitled"_s}}},
            1));
    }
    ~OutboundCampaignDetailPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make(const QString &id = u"c-1"_s) {
        page = new Page(
            {.outboundId = id,
             .dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &route) { navigated.append(route); },
             .onEdit = [this] { ++edits; },
             .importFiles = [this]() -> VexoLocalFileGateway & { return *picker; },
             .exportFiles = [this]() -> VexoLocalFileSaver & { return files; },
             .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        scope.setChild(page);
        scope.resize(1100, 420);
        scope.show();
        settle();
    }
    // The rings animate on the scheduler, so it is never idle while they show: a few turns instead.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            scheduler.flushMicrotasks();
            scheduler.advance(0ms);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        scheduler.flushMicrotasks();
    }
    void answerAgents(QList<SupervisorCampaignAgent> agents, bool active = true) {
        ASSERT_FALSE(fixture.outboundCampaigns->agentLoads.empty());
        fixture.outboundCampaigns->agentLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundAgentsSnapshot(page->controller().outboundId(), u"q-1"_s,
                                                               std::move(agents), active, scheduler.now())));
        settle();
    }
    void answerSummary(std::optional<SupervisorOutboundCampaignSummaryFields> fields) {
        ASSERT_FALSE(fixture.outboundCampaigns->campaignLoads.empty());
        QList<SupervisorOutboundCampaignSummary> campaigns;
        if (fields) campaigns.append(SupervisorOutboundCampaignSummary(*fields));
        fixture.outboundCampaigns->campaignLoads.back().complete(
            VexoClientSuccess(SupervisorOutboundCampaignsSnapshot(campaigns, scheduler.now())));
        settle();
    }
    void answerCustomers(QList<SupervisorOutboundCustomer> customers) {
        ASSERT_FALSE(fixture.outboundCampaigns->customerLoads.empty());
        fixture.outboundCampaigns->customerLoads.back().answer.complete(VexoClientSuccess(
            SupervisorOutboundCustomersSnapshot(u"c-1"_s, std::move(customers), scheduler.now())));
        settle();
    }
    void showCustomers(QList<SupervisorOutboundCustomer> customers) {
        page->selectTab(Tab::customers);
        settle();
        answerCustomers(std::move(customers));
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.window()->findChild<T *>(key);
    }
    bool visible(const QString &key) const {
        auto *widget = find(key);
        return widget != nullptr && widget->isVisibleTo(page);
    }
    bool enabled(const QString &key) const {
        auto *button = find<QAbstractButton>(key);
        return button != nullptr && button->isEnabled();
    }
    bool busyLine() const {
        return find<ClientSupervisorDetailActionBar>(Page::actionsKey)->progress() != nullptr;
    }
    std::vector<int> values(const QString &indicator) const {
        std::vector<int> out;
        for (const auto &segment : find<VexoSegmentedIndicator>(indicator)->props().segments)
            out.push_back(segment.value);
        return out;
    }
    VexoContentDialog *confirmation() const {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<VexoContentDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // The removal of `ids` through both dialogs, up to the request it sends.
    void removeThroughTheDialogs(const QStringList &ids) {
        page->removeCustomers().ignore();
        settle();
        auto *selection =
            find<OutboundCustomerSelectionDialog>(QString::fromLatin1(OutboundCustomerSelectionDialog::key));
        ASSERT_NE(selection, nullptr);
        for (const QString &id : ids) selection->toggle(id);
        QTest::mouseClick(find<VexoButton>(QString::fromLatin1(OutboundCustomerSelectionDialog::removeKey)),
                          Qt::LeftButton);
        settle();
        VexoContentDialog *dialog = confirmation();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), u"Удалить абонентов?"_s);
        dialog->confirmButton()->click();
        settle();
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    VexoLocalFileGateway *picker = &files;
    Page *page = nullptr;
    QList<ClientApplicationRoute> navigated;
    QStringList reported;
    int edits = 0;
};

TEST_F(OutboundCampaignDetailPageTest, AnUnknownCampaignShowsItsIdThenTheUnavailableState) {
    make(u"c-lost"_s);
    const std::vector<ClientSupervisorBreadcrumb> crumbs =
        page->findChild<ClientSupervisorBreadcrumbBar *>()->props().breadcrumbs;
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[0].label, u"Исходящие кампании"_s);
    EXPECT_EQ(crumbs[1].label, u"c-lost"_s);
    EXPECT_TRUE(visible(Page::unavailableKey));
    EXPECT_FALSE(visible(Page::ringKey));
    EXPECT_TRUE(enabled(Page::unavailableRetryKey));
    auto *bar = page->findChild<VexoRefreshBar *>();
    EXPECT_EQ(bar->props().refreshTooltip, u"Проверить доступность кампании"_s);
    EXPECT_FALSE(enabled(Page::activityKey));
    EXPECT_FALSE(enabled(Page::editKey));
    EXPECT_EQ(page->findChild<ClientSupervisorDetailFrame *>()->props().gapWidth, 200);
    EXPECT_EQ(find(Page::headerKey)->height(), 34);
}

TEST_F(OutboundCampaignDetailPageTest, TheActivityButtonWaitsForTheActivityThenSwitchesIt) {
    make();
    auto *activity = find<VexoIconButton>(Page::activityKey);
    EXPECT_FALSE(activity->isEnabled()) << "active is not known yet";
    EXPECT_EQ(activity->props().glyph, VexoIcon::play);
    EXPECT_EQ(activity->props().tooltip, u"Запустить кампанию"_s);
    EXPECT_TRUE(enabled(Page::editKey));

    answerAgents({agent(u"u-1"_s)}, true);
    EXPECT_TRUE(activity->isEnabled());
    EXPECT_EQ(activity->props().glyph, VexoIcon::pause);
    EXPECT_EQ(activity->props().tooltip, u"Остановить кампанию"_s);
    QTest::mouseClick(activity, Qt::LeftButton);
    settle();
    ASSERT_EQ(fixture.outboundCampaigns->activityChanges.size(), 1u);
    EXPECT_FALSE(fixture.outboundCampaigns->activityChanges.back().request.active());
    EXPECT_FALSE(activity->isEnabled()) << "while the change runs";
    EXPECT_FALSE(enabled(Page::editKey));
    EXPECT_NE(activity->props().icon, nullptr) << "the ring";

    QTest::mouseClick(find<QAbstractButton>(Page::editKey), Qt::LeftButton);
    EXPECT_EQ(edits, 0);
}

TEST_F(OutboundCampaignDetailPageTest, AnImportBlocksTheHeaderTheCustomerButtonsAndTheExports) {
    HeldFiles held;
    picker = &held;
    make();
    answerAgents({agent(u"u-1"_s)});
    showCustomers({customer(u"a"_s)});
    EXPECT_TRUE(enabled(Page::importKey));
    EXPECT_TRUE(enabled(Page::removeKey));
    EXPECT_FALSE(busyLine());

    QTest::mouseClick(find<QAbstractButton>(Page::importKey), Qt::LeftButton);
    settle();
    ASSERT_EQ(held.requests.size(), 1);
    EXPECT_EQ(held.requests[0],
              VexoLocalFilePickRequest(u"Импорт абонентов кампании"_s, 10485760, {u"xlsx"_s}));
    EXPECT_TRUE(page->importing());
    for (const QString &key : {Page::activityKey, Page::editKey, Page::importKey, Page::removeKey})
        EXPECT_FALSE(enabled(key)) << key.toStdString();
    EXPECT_TRUE(busyLine());

    page->selectTab(Tab::agents);
    settle();
    for (const QString &key : {Page::exportXlsxKey, Page::exportCsvKey})
        EXPECT_FALSE(enabled(key)) << key.toStdString();
    EXPECT_TRUE(busyLine());

    held.pick.complete(std::nullopt);  // cancelled
    settle();
    EXPECT_FALSE(page->importing());
    EXPECT_TRUE(enabled(Page::exportXlsxKey));
    EXPECT_FALSE(busyLine());
    EXPECT_FALSE(page->errorNotice());
    EXPECT_FALSE(page->successNotice());
}

TEST_F(OutboundCampaignDetailPageTest, TheIndicatorsCountFromTheSummaryOrTheAgentsNeverBelowZero) {
    struct Case {
        const char *what;
        std::optional<SupervisorOutboundCampaignSummaryFields> summary;
        std::vector<int> agents;   // active, paused, without calls, absent
        std::vector<int> clients;  // new, successful, others
    };
    const QList<Case> cases{
        {"no summary: the agents' statuses, none without calls", std::nullopt, {2, 1, 0, 1}, {0, 0, 0}},
        {"a summary whose active and paused exceed the total",
         SupervisorOutboundCampaignSummaryFields{.outboundId = u"c-1"_s,
                                                 .queueId = u"q-1"_s,
                                                 .agentsTotal = 3,
                                                 .agentsPaused = 2,
                                                 .agentsActive = 2,
                                                 .agentsNoCalls = 1,
                                                 .customersTotal = 10,
                                                 .customersWaiting = 8,
                                                 .customersCompleted = 5},
         {2, 2, 1, 0},
         {8, 5, 0}},
        {"a summary",
         SupervisorOutboundCampaignSummaryFields{.outboundId = u"c-1"_s,
                                                 .queueId = u"q-1"_s,
                                                 .agentsTotal = 6,
                                                 .agentsPaused = 1,
                                                 .agentsActive = 2,
                                                 .agentsNoCalls = 1,
                                                 .customersTotal = 10,
                                                 .customersWaiting = 4,
                                                 .customersCompleted = 5},
         {2, 1, 1, 3},
         {4, 5, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture.outboundCampaigns->campaignLoads.clear();
        fixture.outboundCampaigns->agentLoads.clear();
        make();
        answerAgents({agent(u"u-1"_s), agent(u"u-2"_s), agent(u"u-3"_s, Status::paused),
                      agent(u"u-4"_s, Status::offline)});
        answerSummary(c.summary);
        EXPECT_EQ(values(Page::agentsIndicatorKey), c.agents);
        EXPECT_EQ(values(Page::customersIndicatorKey), c.clients);
        EXPECT_EQ(find<VexoSegmentedIndicator>(Page::agentsIndicatorKey)->props().emptyText, u"Нет данных"_s);
        scope.setChild(nullptr);
        settle();
    }
}

TEST_F(OutboundCampaignDetailPageTest, ARefusedRemovalKeepsItsCustomersForRetryUntilTheNoticeCloses) {
    make();
    answerAgents({agent(u"u-1"_s)});
    showCustomers({customer(u"a"_s), customer(u"b"_s), customer(u"c"_s)});

    removeThroughTheDialogs({u"a"_s, u"b"_s});
    ASSERT_EQ(fixture.outboundCampaigns->customerRemovals.size(), 1u);
    EXPECT_EQ(fixture.outboundCampaigns->customerRemovals[0].request.customerIds(),
              (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(enabled(Page::removeKey)) << "while the removal runs";
    fixture.outboundCampaigns->customerRemovals[0].answer.complete(VexoClientFailureResult(
        VexoClientFailure(u"permission_denied"_s, u"Нет прав."_s, u"outbound.remove_customers"_s,
                          u"supervisor_outbound_campaigns"_s)));
    settle();
    EXPECT_EQ(page->errorNotice(), std::optional(u"Сервер не удалил выбранных абонентов."_s));
    EXPECT_EQ(page->retryCustomerIds(), std::optional(QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(find<VexoInfoBar>(Page::noticeKey)->props().title, u"Операция не выполнена"_s);
    ASSERT_TRUE(enabled(Page::noticeRetryKey));

    QTest::mouseClick(find<QAbstractButton>(Page::noticeRetryKey), Qt::LeftButton);
    settle();
    EXPECT_EQ(confirmation(), nullptr) << "a retry does not ask again";
    ASSERT_EQ(fixture.outboundCampaigns->customerRemovals.size(), 2u);
    EXPECT_EQ(fixture.outboundCampaigns->customerRemovals[1].request.customerIds(),
              (QStringList{u"a"_s, u"b"_s}));
    fixture.outboundCampaigns->customerRemovals[1].answer.complete(VexoClientFailureResult(
        VexoClientFailure(u"permission_denied"_s, u"Нет прав."_s, u"outbound.remove_customers"_s,
                          u"supervisor_outbound_campaigns"_s)));
    settle();
    ASSERT_TRUE(page->retryCustomerIds());

    page->closeNotice();
    settle();
    EXPECT_FALSE(page->retryCustomerIds());
    EXPECT_FALSE(page->errorNotice());
    EXPECT_FALSE(visible(Page::noticeKey));
    page->retryRemoval().ignore();
    settle();
    EXPECT_EQ(fixture.outboundCampaigns->customerRemovals.size(), 2u);
}

TEST_F(OutboundCampaignDetailPageTest, AnAcceptedRemovalSaysHowManyWent) {
    make();
    answerAgents({agent(u"u-1"_s)});
    showCustomers({customer(u"a"_s), customer(u"b"_s)});
    removeThroughTheDialogs({u"b"_s});
    ASSERT_EQ(fixture.outboundCampaigns->customerRemovals.size(), 1u);
    fixture.outboundCampaigns->customerRemovals[0].answer.complete(VexoClientSuccess<void>());
    settle();
    EXPECT_EQ(page->successNotice(), std::optional(u"Удалено абонентов: 1."_s));
    EXPECT_FALSE(page->retryCustomerIds());
    EXPECT_EQ(find<VexoInfoBar>(Page::noticeKey)->props().title, u"Операция завершена"_s);
}

TEST_F(OutboundCampaignDetailPageTest, ATabSwitchStoresZeroForTheTableOffScreen) {
    make();
    QList<SupervisorCampaignAgent> agents;
    for (int i = 0; i < 40; ++i) agents.append(agent(u"u-%1"_s.arg(i)));
    answerAgents(agents);
    ASSERT_TRUE(page->agentVerticalController().isAttached());
    page->agentVerticalController().jumpTo(200);
    settle();
    ASSERT_GT(page->agentVerticalController().offset(), 0);
    const double agentOffset = page->agentVerticalController().offset();

    QTest::mouseClick(find<QAbstractButton>(Page::customersTabKey), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->controller().state().tab, Tab::customers);
    EXPECT_EQ(page->controller().agentScrollOffset(), agentOffset);
    EXPECT_EQ(page->controller().customerScrollOffset(), 0);

    QList<SupervisorOutboundCustomer> customers;
    for (int i = 0; i < 40; ++i) customers.append(customer(u"k%1"_s.arg(i)));
    answerCustomers(customers);
    ASSERT_TRUE(page->customerVerticalController().isAttached());
    page->customerVerticalController().jumpTo(100);
    settle();
    const double customerOffset = page->customerVerticalController().offset();
    ASSERT_GT(customerOffset, 0);
    QTest::mouseClick(find<QAbstractButton>(Page::agentsTabKey), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->controller().agentScrollOffset(), 0);
    EXPECT_EQ(page->controller().customerScrollOffset(), customerOffset);
    EXPECT_TRUE(find<QAbstractButton>(Page::agentsTabKey)->isChecked());
    EXPECT_FALSE(find<QAbstractButton>(Page::customersTabKey)->isChecked());
}

TEST_F(OutboundCampaignDetailPageTest, AnExportOfAnUntitledCampaignIsNamedAfterItsIdAndRunsOnce) {
    make(u"c-untitled"_s);
    answerAgents({agent(u"u-1"_s), agent(u"u-2"_s)});
    EXPECT_EQ(page->controller().state().title, u"c-untitled"_s);
    auto *xlsx = find<QAbstractButton>(Page::exportXlsxKey);
    ASSERT_TRUE(xlsx->isEnabled());
    QTest::mouseClick(xlsx, Qt::LeftButton);
    QTest::mouseClick(xlsx, Qt::LeftButton);
    page->exportAgents(Page::ExportFormat::xlsx).ignore();
    page->exportAgents(Page::ExportFormat::csv).ignore();
    EXPECT_FALSE(enabled(Page::exportCsvKey)) << "while an export runs";
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    EXPECT_EQ(files.saveRequests()[0].fileName(), u"c-untitled_agents.xlsx"_s);
    EXPECT_EQ(files.saveRequests()[0].dialogTitle(), u"Экспорт агентов кампании"_s);
    EXPECT_FALSE(page->exportingFormat());
    EXPECT_FALSE(page->successNotice()) << "a save reports nothing";

    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    QTest::mouseClick(find<QAbstractButton>(Page::exportCsvKey), Qt::LeftButton);
    settle();
    ASSERT_EQ(files.saveRequests().size(), 2);
    EXPECT_EQ(files.saveRequests()[1].fileName(), u"c-untitled_agents.csv"_s);
    EXPECT_EQ(page->errorNotice(), std::optional(VexoLocalFileException::saveFailed().message()));
}

TEST_F(OutboundCampaignDetailPageTest, AFailedPickShowsItsMessage) {
    files.failPickWith(VexoLocalFileFailureKind::unreadable);
    make();
    answerAgents({agent(u"u-1"_s)});
    showCustomers({customer(u"a"_s)});
    page->importCustomers().ignore();
    settle();
    EXPECT_EQ(page->errorNotice(), std::optional(VexoLocalFileException::unreadable().message()));
    EXPECT_FALSE(page->importing());

    files.answerPick(VexoLocalFile(u"broken.xlsx"_s, QByteArray("not a workbook")));
    page->importCustomers().ignore();
    settle();
    ASSERT_TRUE(page->errorNotice());
    EXPECT_NE(*page->errorNotice(), u"Не удалось прочитать или импортировать файл."_s)
        << "the workbook's own message";
}

TEST_F(OutboundCampaignDetailPageTest, TheTaskLinkOpensTheTaskAndTheBreadcrumbsTheList) {
    make();
    answerAgents({agent(u"u-1"_s)});
    auto *region = find(Page::taskLinkCursorKey);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->toolTip(), u"Открыть задачу Общая линия"_s);
    EXPECT_EQ(region->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_LE(region->maximumWidth(), 220);
    QTest::mouseClick(find<QAbstractButton>(Page::taskLinkKey), Qt::LeftButton);
    ASSERT_EQ(navigated.size(), 1);
    EXPECT_EQ(navigated[0], ClientSupervisorRoute::taskDetail(u"q-1"_s).toApplicationRoute());
}

TEST_F(OutboundCampaignDetailPageTest, TheAgentsTableKeysItsRowsAndSortsThroughTheController) {
    make();
    answerAgents({agent(u"u-1"_s, Status::active, 3), agent(u"u-2"_s, Status::paused, 1)});
    auto *table = find<QWidget>(Page::agentsTableKey);
    ASSERT_NE(table, nullptr);
    auto *data = table->findChild<VexoDataTable *>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->props().rowBuilder(0).key, u"client-supervisor-outbound-agent-u-1"_s);
    data->props().onSort(u"percent"_s, VexoDataTableSortDirection::descending);
    settle();
    EXPECT_EQ(page->controller().state().agentSort, ClientSupervisorOutboundAgentSort::successfulPercent);
    EXPECT_FALSE(page->controller().state().agentAscending);
    data->props().onSort(u"nothing"_s, VexoDataTableSortDirection::ascending);
    EXPECT_EQ(page->controller().state().agentSort, ClientSupervisorOutboundAgentSort::successfulPercent);
}

TEST_F(OutboundCampaignDetailPageTest, AnAgentsCallsOfTodayOpenWithTheCampaignAndTheAgent) {
    page = new Page({.outboundId = u" c-1 "_s,
                     .dependencies = fixture.dependencies(),
                     .pageState = &pageState,
                     .snapshotCache = &cache,
                     .importFiles = [this]() -> VexoLocalFileGateway & { return files; },
                     .exportFiles = [this]() -> VexoLocalFileSaver & { return files; }});
    auto *overlay = new ClientSupervisorCallHistoryV2Overlay(
        {.dependencies = fixture.dependencies(), .pageState = &pageState, .cache = &cache, .page = page});
    scope.setChild(overlay);
    scope.show();
    settle();
    answerAgents({agent(u"u-1"_s), agent(u"u-7"_s)});
    const auto entries = page->findChildren<ClientSupervisorCallHistoryV2Entry *>();
    ASSERT_FALSE(entries.isEmpty()) << "the name cells are wrapped";
    ClientSupervisorCallHistoryV2Entry *entry = entries.back();
    QTest::mouseClick(entry->child(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(entry->menu().isOpen());
    entry->menu().close(true);
    settle();
    ASSERT_TRUE(overlay->isOpen());
    const auto &context = overlay->context();
    EXPECT_EQ(context->origin(), CallHistoryV2Origin::outboundCampaign);
    EXPECT_EQ(context->sourceId(), u"c-1"_s);
    EXPECT_EQ(context->sourceTitle(), u"Весна"_s);
    EXPECT_TRUE(context->agentUserId() == u"u-1"_s || context->agentUserId() == u"u-7"_s);
    EXPECT_EQ(context->agentName(), context->agentUserId() == u"u-1"_s ? u"Агент 01"_s : u"Агент 07"_s);
    EXPECT_LE(context->dayStart(), scheduler.now());
    EXPECT_GT(context->dayEnd(), scheduler.now());
}

}  // namespace
}  // namespace vexo
