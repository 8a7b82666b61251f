#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorOutboundCampaignsListPage;

SupervisorOutboundCampaignSummary campaign(SupervisorOutboundCampaignSummaryFields fields) {
    if (fields.queueId.isEmpty()) fields.queueId = u"q-1"_s;
    return SupervisorOutboundCampaignSummary(std::move(fields));
}

VexoClientFailure unavailable() {
    return VexoClientFailure(u"supervisor.outbound.unavailable"_s, u"Сервер недоступен."_s,
                             u"supervisor.outbound.list_campaigns"_s, u"supervisor_outbound_campaigns"_s);
}

class OutboundCampaignsListPageTest : public ::testing::Test {
protected:
    OutboundCampaignsListPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s}},
             .outboundCampaigns = {DirectoryOutboundCampaign{.id = u"c-spring"_s, .title = u"Весна"_s},
                                   DirectoryOutboundCampaign{.id = u"c-autumn"_s, .title = u"Осень"_s}}},
            1));
    }
    ~OutboundCampaignsListPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make() {
        page = new Page(
            {.dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onOpen = [this](const QString &id) { opened.append(id); },
             .onCreate = [this] { ++creates; },
             .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        scope.setChild(page);
        scope.resize(1200, 600);
        scope.show();
        settle();
    }
    // The ring and the progress bar animate on the scheduler, so it is never idle while they show.
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void answer(VexoClientResult<SupervisorOutboundCampaignsSnapshot> result) {
        ASSERT_FALSE(fixture.outboundCampaigns->campaignLoads.empty());
        fixture.outboundCampaigns->campaignLoads.back().complete(std::move(result));
        settle();
    }
    SupervisorOutboundCampaignsSnapshot twoCampaigns() {
        return SupervisorOutboundCampaignsSnapshot({campaign({.outboundId = u"c-spring"_s,
                                                              .active = true,
                                                              .agentsTotal = 5,
                                                              .agentsPaused = 1,
                                                              .agentsActive = 2,
                                                              .customersTotal = 200,
                                                              .customersWaiting = 10,
                                                              .customersCompleted = 91}),
                                                    campaign({.outboundId = u"c-lost"_s})},
                                                   scheduler.now());
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    bool visible(const QString &key) const {
        auto *widget = find(key);
        return widget != nullptr && widget->isVisibleTo(page);
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    Page *page = nullptr;
    QStringList opened;
    QStringList reported;
    int creates = 0;
};

TEST_F(OutboundCampaignsListPageTest, ShowsTheRingThenTheRowsWithTheirCounters) {
    make();
    EXPECT_NE(find(u"client-supervisor-outbound-campaigns-ring"_s), nullptr);
    EXPECT_TRUE(visible(u"client-supervisor-outbound-campaigns-progress"_s));
    EXPECT_EQ(find<VexoTextInput>(Page::searchKey)->props().placeholder, u"Имя кампании или задачи"_s);
    EXPECT_EQ(find(Page::searchKey)->width(), 280);
    EXPECT_EQ(find<VexoIconButton>(Page::createKey)->props().tooltip, u"Создать исходящую кампанию"_s);

    answer(VexoClientSuccess(twoCampaigns()));
    EXPECT_EQ(find(u"client-supervisor-outbound-campaigns-ring"_s), nullptr);
    EXPECT_FALSE(visible(u"client-supervisor-outbound-campaigns-progress"_s));
    EXPECT_EQ(page->titleText(), u"Исходящие кампании (активно 1)"_s);
    EXPECT_EQ(find(Page::titleKey)->height(), 34);
    ASSERT_NE(page->table(), nullptr);
    EXPECT_EQ(page->table()->objectName(), Page::tableKey);
    const VexoDataTableRow spring = page->table()->props().rowBuilder(0);
    EXPECT_EQ(spring.key, Page::rowKeyPrefix + u"c-spring"_s);
    EXPECT_EQ(spring.semanticLabel, u"Открыть кампанию Весна. Кампания запущена"_s);
    const auto numeric = [](const VexoDataTableRow &row, const char *column) {
        return std::get<VexoDataTableNumericCell>(row.cells.value(QString::fromLatin1(column))).text;
    };
    EXPECT_EQ(numeric(spring, "percent"), u"45.5"_s);
    EXPECT_EQ(numeric(spring, "absent"), u"2"_s);
    EXPECT_EQ(std::get<VexoDataTableTextCell::Props>(spring.cells.value(u"task"_s)).text, u"Общая линия"_s);
    const VexoDataTableRow lost = page->table()->props().rowBuilder(1);
    EXPECT_EQ(lost.semanticLabel, u"Открыть кампанию c-lost. Кампания остановлена"_s) << "titled by its id";
    EXPECT_EQ(numeric(lost, "percent"), u"—"_s);
    EXPECT_EQ(find<ClientSupervisorTextBlock>(u"client-supervisor-outbound-campaigns-count"_s)->props().text,
              u"Кампаний: 2"_s);
    auto *bar = find(u"client-supervisor-outbound-campaign-status-c-spring"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->toolTip(), u"Кампания запущена"_s);
    EXPECT_EQ(bar->width(), 4);

    QStringList headers, groups;
    for (const auto &column : Page::columns()) {
        headers << column.title;
        groups << column.groupTitle.value_or(u"-"_s);
        EXPECT_TRUE(column.sortable);
    }
    EXPECT_EQ(headers, (QStringList{u"Кампании"_s, u"%"_s, u"Новые"_s, u"Успешные"_s, u"Всего"_s, u"Задача"_s,
                                    u"Активны"_s, u"На паузе"_s, u"Отсутствуют"_s, u"Без вызовов"_s}));
    EXPECT_EQ(groups, (QStringList{u"-"_s, u"Клиенты"_s, u"Клиенты"_s, u"Клиенты"_s, u"Клиенты"_s, u"-"_s,
                                   u"Агенты"_s, u"Агенты"_s, u"Агенты"_s, u"Агенты"_s}));
}

TEST_F(OutboundCampaignsListPageTest, AFailedFirstLoadShowsTheErrorAndAFailedRefreshTheWarning) {
    make();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_EQ(reported, QStringList{u"supervisor.outbound.unavailable"_s});
    auto *error = find(u"client-supervisor-outbound-campaigns-error"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(visible(u"client-supervisor-outbound-campaigns-warning"_s));
    QStringList texts;
    for (auto *block : error->findChildren<ClientSupervisorTextBlock *>()) texts << block->props().text;
    EXPECT_EQ(texts, QStringList{u"Не удалось загрузить исходящие кампании"_s});

    QTest::mouseClick(find(u"client-supervisor-outbound-campaigns-retry"_s), Qt::LeftButton);
    settle();
    ASSERT_EQ(fixture.outboundCampaigns->campaignLoads.size(), 2u);
    answer(VexoClientSuccess(twoCampaigns()));
    ASSERT_NE(page->table(), nullptr);

    page->controller().refresh().ignore();
    settle();
    answer(VexoClientFailureResult(unavailable()));
    EXPECT_TRUE(visible(u"client-supervisor-outbound-campaigns-warning"_s));
    EXPECT_EQ(find<VexoInfoBar>(u"client-supervisor-outbound-campaigns-warning"_s)->props().title,
              u"Не удалось обновить кампании"_s);
    ASSERT_NE(page->table(), nullptr) << "the rows stay";
    EXPECT_EQ(page->table()->props().rowCount, 2);
    QTest::mouseClick(find(u"client-supervisor-outbound-campaigns-warning-retry"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(fixture.outboundCampaigns->campaignLoads.size(), 4u);
}

TEST_F(OutboundCampaignsListPageTest, SearchSortOpenAndCreateGoThroughTheController) {
    make();
    answer(VexoClientSuccess(twoCampaigns()));
    auto *input = find<VexoTextInput>(Page::searchKey);
    input->props().onChanged(u"  НЕТ  "_s);
    settle();
    ASSERT_EQ(page->table(), nullptr);
    EXPECT_EQ(find<ClientSupervisorTextBlock>(u"client-supervisor-outbound-campaigns-empty"_s)->props().text,
              u"Нет совпадений"_s);
    input->props().onChanged(u""_s);
    settle();
    ASSERT_NE(page->table(), nullptr);

    page->table()->props().onSort(u"total"_s, VexoDataTableSortDirection::descending);
    settle();
    EXPECT_EQ(page->table()->props().sortColumnKey, std::optional(u"total"_s));
    EXPECT_EQ(page->table()->props().sortDirection, VexoDataTableSortDirection::descending);
    page->table()->props().onClearSort();
    settle();
    EXPECT_FALSE(page->table()->props().sortColumnKey);

    page->table()->props().rowBuilder(1).onPressed();
    EXPECT_EQ(opened, QStringList{u"c-lost"_s});
    const auto memento = pageState.read(clientSupervisorOutboundCampaignsListMementoKey());
    ASSERT_TRUE(memento);
    EXPECT_EQ(memento->scrollOffset(), 0);
    QTest::mouseClick(find(Page::createKey), Qt::LeftButton);
    EXPECT_EQ(creates, 1);
}

TEST_F(OutboundCampaignsListPageTest, WithoutCampaignsSaysSo) {
    make();
    answer(VexoClientSuccess(SupervisorOutboundCampaignsSnapshot({}, scheduler.now())));
    EXPECT_EQ(find<ClientSupervisorTextBlock>(u"client-supervisor-outbound-campaigns-empty"_s)->props().text,
              u"Исходящие кампании не найдены"_s);
    EXPECT_EQ(page->titleText(), u"Исходящие кампании (активно 0)"_s);
}

}  // namespace
}  // namespace vexo
