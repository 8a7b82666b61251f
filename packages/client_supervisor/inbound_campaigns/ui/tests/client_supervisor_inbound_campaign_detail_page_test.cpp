#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorInboundCampaignDetailPage;
using State = ClientSupervisorInboundCampaignDetailState;
using Availability = ClientSupervisorInboundCampaignAvailability;

// Counts the loads the page asks the server's directory for.
class RecordingDirectory : public FakeDirectoryRepository {
public:
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest request) override {
        requests.append(std::move(request));
        return FakeDirectoryRepository::load(requests.back());
    }
    QList<DirectoryLoadRequest> requests;
};

VexoClientFailure failureOf(const QString &code) {
    return VexoClientFailure(code, u"Нет связи"_s, u"test.operation"_s, u"test"_s);
}

SupervisorCampaignAgent agent(const QString &userId, SupervisorAgentStatus status, int successful = 0) {
    return SupervisorCampaignAgent({.userId = userId, .status = status, .callsSuccessful = successful});
}

class InboundCampaignDetailPageTest : public ::testing::Test {
protected:
    InboundCampaignDetailPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory = directory;
        directory->publish(directoryOf(false));
    }
    ~InboundCampaignDetailPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    static DirectorySnapshot directoryOf(bool archived) {
        return DirectorySnapshot::build(
            {.users = {DirectoryUser{.id = u"u-anna"_s, .name = u"Анна"_s},
                       DirectoryUser{.id = u"u-boris"_s, .name = u"Борис"_s}},
             .queues = {DirectoryQueue{.id = u"q-main"_s, .title = u"Общая очередь"_s}},
             .inboundCampaigns = {DirectoryInboundCampaign{
                 .id = u"in-hot"_s, .title = u"Горячая линия"_s, .archived = archived}}},
            1);
    }
    void make() {
        page = new Page(
            {.campaignId = u"in-hot"_s,
             .dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onNavigate = [this](const ClientApplicationRoute &route) { routes.append(route.toUri()); },
             .onEdit = [this] { ++edits; },
             .fileSaver = [this]() -> VexoLocalFileSaver & { return files; },
             .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }});
        scope.setChild(page);
        scope.resize(1100, 640);
        scope.show();
        settle();
    }
    // Runs what is due now; the rings' animations keep a periodic timer, so never until idle.
    void settle() {
        scheduler.advance(Duration(0));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void answer(VexoClientResult<SupervisorInboundAgentsSnapshot> agents,
                VexoClientResult<SupervisorInboundCampaignsSnapshot> campaigns) {
        ASSERT_FALSE(fixture.inboundCampaigns->agentLoads.empty());
        ASSERT_FALSE(fixture.inboundCampaigns->campaignLoads.empty());
        fixture.inboundCampaigns->campaignLoads.back().complete(std::move(campaigns));
        fixture.inboundCampaigns->agentLoads.back().answer.complete(std::move(agents));
        settle();
    }
    SupervisorInboundAgentsSnapshot agents() {
        return SupervisorInboundAgentsSnapshot(u"in-hot"_s, u"q-main"_s,
                                               {agent(u"u-anna"_s, SupervisorAgentStatus::active, 3),
                                                agent(u"u-boris"_s, SupervisorAgentStatus::paused, 1)},
                                               scheduler.now());
    }
    SupervisorInboundCampaignsSnapshot summary() {
        return SupervisorInboundCampaignsSnapshot({SupervisorInboundCampaignSummary({.inboundId = u"in-hot"_s,
                                                                                     .queueId = u"q-main"_s,
                                                                                     .agentsTotal = 5,
                                                                                     .agentsPaused = 1,
                                                                                     .agentsActive = 1,
                                                                                     .agentsPlanCompleted = 2,
                                                                                     .callsReceived = 9,
                                                                                     .callsLost = 2,
                                                                                     .callsSuccessful = 4})},
                                                  scheduler.now());
    }
    void loadAll() { answer(VexoClientSuccess(agents()), VexoClientSuccess(summary())); }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    bool visible(const QString &key) const {
        auto *widget = find(key);
        return widget != nullptr && widget->isVisibleTo(page);
    }
    static std::vector<int> values(const VexoSegmentedIndicator *indicator) {
        std::vector<int> out;
        for (const auto &segment : indicator->props().segments) out.push_back(segment.value);
        return out;
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{4};
    std::shared_ptr<RecordingDirectory> directory = std::make_shared<RecordingDirectory>();
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    Page *page = nullptr;
    QStringList routes;
    QStringList reported;
    int edits = 0;
};

TEST(InboundCampaignDetailBodyTest, TheBodyShowsTheFirstMatchingCase) {
    const SupervisorInboundAgentsSnapshot snapshot(u"in-hot"_s, u"q"_s, {}, DateTime());
    const QList<ClientSupervisorInboundAgentRow> rows{ClientSupervisorInboundAgentRow(
        SupervisorCampaignAgent({.userId = u"u"_s}), u"Анна"_s, std::nullopt)};
    const auto failure = failureOf(u"x"_s);
    struct Case {
        const char *name;
        State state;
        Page::Body body;
    } cases[] = {
        {"unavailable over rows",
         {.campaignAvailability = Availability::unavailable, .hasAgentsSnapshot = true, .rows = rows},
         Page::Body::unavailable},
        {"undecided over cached rows",
         {.campaignAvailability = Availability::unknown, .hasAgentsSnapshot = true, .rows = rows},
         Page::Body::ring},
        {"first load", {.campaignAvailability = Availability::available, .loading = true}, Page::Body::ring},
        {"first load failed",
         {.campaignAvailability = Availability::available, .failure = failure},
         Page::Body::error},
        {"refresh failed over rows",
         {.campaignAvailability = Availability::available,
          .hasAgentsSnapshot = true,
          .rows = rows,
          .failure = failure},
         Page::Body::table},
        {"no agents",
         {.campaignAvailability = Availability::available, .hasAgentsSnapshot = true},
         Page::Body::empty},
        {"nothing yet", {.campaignAvailability = Availability::available}, Page::Body::ring},
    };
    for (const Case &c : cases) EXPECT_EQ(Page::bodyFor(c.state), c.body) << c.name;
}

TEST_F(InboundCampaignDetailPageTest, AnAvailableCampaignShowsItsAgentsTaskLinkAndIndicators) {
    make();
    EXPECT_EQ(page->shownBody(), Page::Body::ring);
    EXPECT_FALSE(find<VexoIconButton>(Page::editKey)->isEnabled());
    loadAll();
    EXPECT_EQ(page->shownBody(), Page::Body::table);
    ASSERT_NE(find(Page::statusKeyPrefix + u"u-anna"_s), nullptr);
    // Every name cell opens the agent's calls of today.
    EXPECT_EQ(page->findChildren<ClientSupervisorCallHistoryV2Entry *>().size(), 2);

    auto *edit = find<VexoIconButton>(Page::editKey);
    ASSERT_TRUE(edit->isEnabled());
    edit->props().onPressed();
    EXPECT_EQ(edits, 1);

    auto *link = find<ClientSupervisorDetailTaskLink>(Page::taskLinkKey);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->props().label, u"Общая очередь"_s);
    EXPECT_EQ(link->toolTip(), u"Открыть задачу Общая очередь"_s);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_LE(link->maximumWidth(), 220);
    link->props().onPressed();
    EXPECT_EQ(routes.last(), ClientSupervisorRoute::taskDetail(u"q-main"_s).toApplicationRoute().toUri());

    // The calls split into the received and the lost calls, not the successful ones.
    EXPECT_EQ(values(page->callsIndicator()), (std::vector<int>{9, 2}));
    EXPECT_EQ(page->callsIndicator()->objectName(), Page::callsIndicatorKey);
    EXPECT_EQ(values(page->agentsIndicator()), (std::vector<int>{1, 1, 2, 3}));
    EXPECT_EQ(page->agentsIndicator()->props().segments[0].color, QColor::fromRgba(0xFF84B1FF));
    EXPECT_EQ(page->callsIndicator()->props().segments[1].color, QColor::fromRgba(0xFFE85E5E));
    EXPECT_EQ(page->refreshBar()->props().refreshTooltip, u"Обновить агентов кампании"_s);
    EXPECT_TRUE(find<VexoIconButton>(Page::exportCsvKey)->isEnabled());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(InboundCampaignDetailPageTest, ANameCellOpensTheAgentsCallsOfTodayForThisCampaign) {
    page = new Page({.campaignId = u" in-hot "_s,
                     .dependencies = fixture.dependencies(),
                     .pageState = &pageState,
                     .snapshotCache = &cache});
    auto *overlay = new ClientSupervisorCallHistoryV2Overlay(
        {.dependencies = fixture.dependencies(), .pageState = &pageState, .cache = &cache, .page = page});
    scope.setChild(overlay);
    scope.resize(1100, 640);
    scope.show();
    settle();
    loadAll();
    const auto entries = page->findChildren<ClientSupervisorCallHistoryV2Entry *>();
    ASSERT_FALSE(entries.isEmpty());
    auto *entry = entries.front();
    QTest::mouseClick(entry->child(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(entry->menu().isOpen());
    entry->menu().close(true);
    settle();
    ASSERT_TRUE(overlay->isOpen());
    const auto &context = *overlay->context();
    EXPECT_EQ(context.origin(), CallHistoryV2Origin::inboundCampaign);
    EXPECT_EQ(context.sourceId(), u"in-hot"_s);
    EXPECT_EQ(context.sourceTitle(), u"Горячая линия"_s);
    const QHash<QString, QString> names{{u"u-anna"_s, u"Анна"_s}, {u"u-boris"_s, u"Борис"_s}};
    ASSERT_TRUE(names.contains(context.agentUserId()));
    EXPECT_EQ(context.agentName(), names.value(context.agentUserId()));
}

TEST_F(InboundCampaignDetailPageTest,
       AnUnavailableCampaignDisablesEditAndExportAndTheRefreshChecksAvailability) {
    directory->publish(directoryOf(true));
    make();
    loadAll();
    EXPECT_EQ(page->shownBody(), Page::Body::unavailable);
    EXPECT_TRUE(visible(Page::unavailableKey));
    EXPECT_FALSE(find<VexoIconButton>(Page::editKey)->isEnabled());
    EXPECT_FALSE(find<VexoIconButton>(Page::exportXlsxKey)->isEnabled());
    EXPECT_FALSE(find<VexoIconButton>(Page::exportCsvKey)->isEnabled());
    auto *link = find<ClientSupervisorDetailTaskLink>(Page::taskLinkKey);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isEnabled());
    EXPECT_EQ(link->toolTip(), u"Связанная задача недоступна"_s);

    EXPECT_EQ(page->refreshBar()->props().refreshTooltip, u"Проверить доступность кампании"_s);
    const auto loadsBefore = fixture.inboundCampaigns->agentLoads.size();
    page->refreshBar()->props().onRefresh();
    settle();
    EXPECT_EQ(directory->requests.size(), 1);
    EXPECT_EQ(directory->requests.back().refreshPolicy(), VexoClientRefreshPolicy::forceRefresh);
    EXPECT_EQ(fixture.inboundCampaigns->agentLoads.size(), loadsBefore);

    find<VexoButton>(Page::recheckKey)->props().onPressed();
    settle();
    EXPECT_EQ(directory->requests.size(), 2);
}

TEST_F(InboundCampaignDetailPageTest, AFailedRefreshOverCachedRowsKeepsTheTableAndWarns) {
    make();
    loadAll();
    auto *table = find(Page::tableKey);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(visible(Page::staleAgentsKey) || visible(Page::staleSummaryKey));

    page->controller().refresh().ignore();
    settle();
    answer(VexoClientFailureResult(failureOf(u"agents.down"_s)), VexoClientSuccess(summary()));
    EXPECT_EQ(page->shownBody(), Page::Body::table);
    EXPECT_EQ(find(Page::tableKey), table);
    EXPECT_TRUE(visible(Page::staleAgentsKey));
    EXPECT_FALSE(visible(Page::staleSummaryKey));
    EXPECT_EQ(find<VexoInfoBar>(Page::staleAgentsKey)->props().title, u"Статистика не обновилась"_s);

    page->controller().refresh().ignore();
    settle();
    answer(VexoClientFailureResult(failureOf(u"agents.down"_s)),
           VexoClientFailureResult(failureOf(u"summary.down"_s)));
    EXPECT_EQ(page->shownBody(), Page::Body::table);
    EXPECT_TRUE(visible(Page::staleAgentsKey));
    EXPECT_TRUE(visible(Page::staleSummaryKey));
    EXPECT_EQ(find<VexoInfoBar>(Page::staleSummaryKey)->props().title, u"Сводная статистика не обновилась"_s);
}

TEST_F(InboundCampaignDetailPageTest, TwoQuickExportPressesRunOneExport) {
    make();
    loadAll();
    auto *button = find<VexoIconButton>(Page::exportCsvKey);
    const auto press = button->props().onPressed;
    ASSERT_TRUE(press);
    press();
    press();
    EXPECT_EQ(page->runningExport(), ClientSupervisorInboundAgentExportFormat::csv);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(find<VexoIconButton>(Page::exportXlsxKey)->isEnabled());
    EXPECT_NE(button->findChild<VexoProgressRing *>(), nullptr);
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    const VexoLocalFileSaveRequest &request = files.saveRequests().front();
    EXPECT_EQ(request.fileName(), u"Горячая линия_agents.csv"_s);
    EXPECT_EQ(request.dialogTitle(), u"Экспорт агентов кампании"_s);
    EXPECT_TRUE(QString::fromUtf8(request.bytes()).contains(u"Анна"_s));
    EXPECT_FALSE(page->runningExport());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->findChild<VexoProgressRing *>(), nullptr);
}

TEST_F(InboundCampaignDetailPageTest, AFailedSaveShowsItsMessageUntilTheBarIsClosed) {
    make();
    loadAll();
    files.failSaveWith(VexoLocalFileFailureKind::saveFailed);
    page->exportAgents(ClientSupervisorInboundAgentExportFormat::xlsx).ignore();
    settle();
    ASSERT_EQ(files.saveRequests().size(), 1);
    EXPECT_EQ(files.saveRequests().front().fileName(), u"Горячая линия_agents.xlsx"_s);
    ASSERT_TRUE(page->exportError());
    EXPECT_EQ(*page->exportError(), VexoLocalFileException::saveFailed().message());
    auto *bar = find<VexoInfoBar>(Page::exportErrorKey);
    EXPECT_TRUE(visible(Page::exportErrorKey));
    EXPECT_EQ(bar->props().title, u"Не удалось сохранить список агентов"_s);
    EXPECT_EQ(bar->props().content, *page->exportError());
    bar->props().onClose();
    EXPECT_FALSE(page->exportError());
    EXPECT_FALSE(visible(Page::exportErrorKey));
}

TEST_F(InboundCampaignDetailPageTest, AnExportEndingAfterThePageIsGoneTouchesNothing) {
    make();
    loadAll();
    page->exportAgents(ClientSupervisorInboundAgentExportFormat::csv).ignore();
    scope.setChild(nullptr);
    page = nullptr;
    settle();
    EXPECT_TRUE(files.saveRequests().isEmpty());
}

}  // namespace
}  // namespace vexo
