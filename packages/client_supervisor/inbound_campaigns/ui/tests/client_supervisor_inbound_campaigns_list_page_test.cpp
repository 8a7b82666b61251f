#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorInboundCampaignsListPage;

class InboundCampaignsListPageTest : public ::testing::Test {
protected:
    InboundCampaignsListPageTest() : scope(VexoThemeData::defaultLight()) {
        fixture.directory->publish(DirectorySnapshot::build(
            {.queues = {DirectoryQueue{.id = u"q-main"_s, .title = u"Общая очередь"_s}},
             .inboundCampaigns = {DirectoryInboundCampaign{.id = u"in-hot"_s, .title = u"Горячая линия"_s},
                                  DirectoryInboundCampaign{.id = u"in-vip"_s, .title = u"VIP"_s}}},
            1));
    }
    ~InboundCampaignsListPageTest() override {
        scope.setChild(nullptr);
        settle();
    }
    void make() {
        page = new Page(
            {.dependencies = fixture.dependencies(),
             .pageState = &pageState,
             .snapshotCache = &cache,
             .onOpen = [this](const QString &id) { opened.append(id); },
             .onFailure = [this](const VexoClientFailure &failure) { reported.append(failure.code()); }});
        scope.setChild(page);
        scope.resize(1200, 600);
        scope.show();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void answer() {
        ASSERT_FALSE(fixture.inboundCampaigns->campaignLoads.empty());
        fixture.inboundCampaigns->campaignLoads.back().complete(
            VexoClientSuccess(SupervisorInboundCampaignsSnapshot(
                {SupervisorInboundCampaignSummary(
                     {.inboundId = u"in-hot"_s, .queueId = u"q-main"_s, .callsLost = 4}),
                 SupervisorInboundCampaignSummary({.inboundId = u"in-vip"_s, .queueId = u"Q-MAIN"_s}),
                 SupervisorInboundCampaignSummary({.inboundId = u"in-lone"_s, .queueId = u"q-lone"_s})},
                scheduler.now())));
        settle();
    }
    FakeSupervisorQueueWaitsLease &lease() { return *fixture.queueWaits->current(); }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    bool visible(const QString &key) const {
        auto *widget = find(key);
        return widget != nullptr && widget->isVisibleTo(page);
    }
    InboundCampaignNameCell *nameCell(const QString &id) const {
        return find<InboundCampaignNameCell>(InboundCampaignNameCell::keyPrefix + id);
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    Page *page = nullptr;
    QStringList opened;
    QStringList reported;
};

TEST_F(InboundCampaignsListPageTest, NameCellsFollowTheirQueuesCountAndAreEmphasisedFromTwoCalls) {
    make();
    EXPECT_EQ(find<VexoTextInput>(Page::searchKey)->props().placeholder, u"Имя кампании или задачи"_s);
    EXPECT_EQ(find<VexoTextInput>(Page::searchKey)->props().semanticLabel, u"Поиск входящих кампаний"_s);
    EXPECT_EQ(find(Page::searchKey)->width(), 280);
    answer();
    ASSERT_NE(page->table(), nullptr);
    EXPECT_TRUE(visible(u"client-supervisor-inbound-queue-waits-connecting"_s));
    EXPECT_EQ(find<ClientSupervisorTextBlock>(u"client-supervisor-inbound-campaigns-count"_s)->props().text,
              u"Кампаний: 3"_s);

    lease().counts.insert(u"q-main"_s, 1);
    lease().counts.insert(u"q-lone"_s, 2);
    lease().publish({.selection = lease().selections.back(), .live = true});
    settle();
    EXPECT_FALSE(visible(u"client-supervisor-inbound-queue-waits-connecting"_s));
    auto *hot = nameCell(u"in-hot"_s);
    auto *vip = nameCell(u"in-vip"_s);
    auto *lone = nameCell(u"in-lone"_s);
    ASSERT_TRUE(hot && vip && lone);
    EXPECT_EQ(hot->queueLine(), u"Очередь (1)"_s);
    EXPECT_FALSE(hot->emphasised());
    EXPECT_TRUE(lone->emphasised());
    EXPECT_EQ(lone->toolTip(),
              u"В очереди ожидают 2 звонков\nКампания недоступна в справочнике\n"
              u"Групповой номер недоступен в справочнике"_s);

    // One queue's change reaches both of its campaigns, and the table keeps its cells.
    lease().publish({.selection = lease().selections.back(),
                     .live = true,
                     .changedQueueId = u"q-main"_s,
                     .changedCount = 2});
    settle();
    EXPECT_EQ(nameCell(u"in-hot"_s), hot);
    EXPECT_TRUE(hot->emphasised());
    EXPECT_TRUE(vip->emphasised());
    EXPECT_EQ(vip->toolTip(), u"В очереди ожидают 2 звонков"_s);
}

TEST_F(InboundCampaignsListPageTest, AnExhaustedWatchShowsItsBarWhoseRetryRestartsTheWatch) {
    make();
    answer();
    EXPECT_FALSE(visible(Page::queueWaitsFailureKey));
    lease().publish({.selection = lease().selections.back(),
                     .failure = VexoClientFailure(u"monitor.unavailable"_s, u"Нет связи."_s,
                                                  u"monitor.watch"_s, u"monitor"_s),
                     .recoveryAttempt = 5,
                     .recoveryExhausted = true});
    settle();
    ASSERT_TRUE(visible(Page::queueWaitsFailureKey));
    EXPECT_EQ(find<VexoInfoBar>(Page::queueWaitsFailureKey)->props().title,
              u"Нет живых данных об очередях"_s);
    EXPECT_EQ(reported, QStringList{u"monitor.unavailable"_s});
    QTest::mouseClick(find(Page::queueWaitsFailureKey + u"-retry"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(lease().recoveryRestarts, 1);
    EXPECT_FALSE(visible(Page::queueWaitsFailureKey));
    EXPECT_TRUE(visible(u"client-supervisor-inbound-queue-waits-connecting"_s));
}

TEST_F(InboundCampaignsListPageTest, TheTableSortsByItsColumnsAndARowPressOpensTheCampaign) {
    make();
    answer();
    QStringList headers, groups;
    for (const auto &column : Page::columns()) {
        headers << column.title;
        groups << column.groupTitle.value_or(u"-"_s);
    }
    EXPECT_EQ(headers, (QStringList{u"Кампании"_s, u"Потерянные"_s, u"Успешные"_s, u"Груп. номер"_s,
                                    u"Активны"_s, u"На паузе"_s, u"Отсутствуют"_s}));
    EXPECT_EQ(groups,
              (QStringList{u"-"_s, u"Вызовы"_s, u"Вызовы"_s, u"-"_s, u"Агенты"_s, u"Агенты"_s, u"Агенты"_s}));

    // The table's proposed direction is not used: the same column toggles.
    page->table()->props().onSort(u"lost"_s, VexoDataTableSortDirection::descending);
    settle();
    EXPECT_EQ(page->table()->props().sortDirection, VexoDataTableSortDirection::ascending);
    page->table()->props().onSort(u"lost"_s, VexoDataTableSortDirection::descending);
    settle();
    EXPECT_EQ(page->table()->props().sortColumnKey, std::optional(u"lost"_s));
    EXPECT_EQ(page->table()->props().sortDirection, VexoDataTableSortDirection::descending);
    page->table()->props().onSort(u"unknown"_s, VexoDataTableSortDirection::ascending);
    settle();
    EXPECT_EQ(page->table()->props().sortColumnKey, std::optional(u"lost"_s));

    const VexoDataTableRow first = page->table()->props().rowBuilder(0);
    EXPECT_EQ(first.key, Page::rowKeyPrefix + u"in-hot"_s);
    EXPECT_EQ(first.semanticLabel, u"Открыть кампанию Горячая линия"_s);
    first.onPressed();
    EXPECT_EQ(opened, QStringList{u"in-hot"_s});
    const auto memento = pageState.read(clientSupervisorInboundCampaignsListMementoKey());
    ASSERT_TRUE(memento);
    EXPECT_EQ(memento->sort(), std::optional(u"callsLost:desc"_s));
}

// For the eye: the page while the watch connects, then with counts, one campaign emphasised.
TEST_F(InboundCampaignsListPageTest, ScreenshotsWhileConnectingAndWithCounts) {
    make();
    answer();
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    scope.resize(1100, 360);
    settle();
    EXPECT_TRUE(scope.grab().save(folder + u"/inbound-campaigns-connecting.png"_s));
    lease().counts.insert(u"q-main"_s, 3);
    lease().counts.insert(u"q-lone"_s, 1);
    lease().publish({.selection = lease().selections.back(), .live = true});
    settle();
    EXPECT_TRUE(scope.grab().save(folder + u"/inbound-campaigns-counts.png"_s));
}

}  // namespace
}  // namespace vexo
