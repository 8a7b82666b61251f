#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_customers_table.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_campaign_detail.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/testing/fake_clipboard.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;
using Table = ClientSupervisorOutboundCustomersTable;
using Sort = ClientSupervisorOutboundCustomerSort;
using Status = SupervisorOutboundCustomerStatus;

QList<ClientSupervisorOutboundCustomerRow> rowsOf(QList<SupervisorOutboundCustomerFields> customers) {
    QList<SupervisorOutboundCustomer> list;
    for (auto &fields : customers) list.append(SupervisorOutboundCustomer(std::move(fields)));
    auto snapshot = std::make_shared<const SupervisorOutboundCustomersSnapshot>(
        u"c-1"_s, list, DateTime::utc(2025, 3, 5, 12, 0));
    return prepareCustomerProjection({.customers = snapshot, .sort = Sort::phone, .ascending = true})->rows;
}

class OutboundCustomersTableTest : public ::testing::Test {
protected:
    OutboundCustomersTableTest() : scope(VexoThemeData::defaultLight()) {
        page = new QWidget;
        scope.setChild(page);
        scope.resize(900, 420);
        scope.show();
    }
    ~OutboundCustomersTableTest() override {
        flyout.dismiss();
        scope.setChild(nullptr);
        settle();
    }
    void make(QList<SupervisorOutboundCustomerFields> customers) {
        table = new Table({.rows = rowsOf(std::move(customers)),
                           .sort = Sort::phone,
                           .ascending = true,
                           .onSort = [this](Sort sort) { sorts.append(sort); },
                           .page = page,
                           .flyout = &flyout,
                           .clipboard = &clipboard,
                           .onNotice = [this](const QString &text) { notices.append(text); },
                           .verticalController = &vertical,
                           .horizontalController = &horizontal},
                          page);
        table->setGeometry(page->rect());
        table->show();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.findChild<T *>(key);
    }
    QStringList menuTexts() const {
        QStringList texts;
        auto *menu = qobject_cast<VexoMenuFlyout *>(flyout.content());
        if (menu == nullptr) return texts;
        for (const VexoMenuItem &item : menu->props().items) {
            if (const auto *entry = std::get_if<VexoMenuEntry>(&item))
                texts.append((entry->enabled ? u""_s : u"(off) "_s) + entry->text);
        }
        return texts;
    }
    void click(QWidget *widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, widget->height() / 2));
        settle();
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    QWidget *page = nullptr;
    VexoFlyoutController flyout;
    testing::FakeClipboard clipboard;
    VexoScrollController vertical;
    VexoScrollController horizontal;
    Table *table = nullptr;
    QList<Sort> sorts;
    QStringList notices;
};

QString phoneKey(const QString &id) {
    return QString::fromLatin1(Table::phoneCopyKeyPrefix) + id;
}
QString nameKey(const QString &id) {
    return QString::fromLatin1(Table::nameCopyKeyPrefix) + id;
}

TEST_F(OutboundCustomersTableTest, AnEmptyCurrentPhoneWithAListShowsADashYetOpensAMenuOfEveryPhone) {
    make({{.customerId = u"a-1"_s,
           .name = u"Анна"_s,
           .status = Status::waiting,
           .phones = {u"+79001110001"_s, u"+79001110002"_s, u"+79001110003"_s}}});
    auto *area = find<QAbstractButton>(phoneKey(u"a-1"_s));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text(), u"—"_s);
    EXPECT_EQ(area->accessibleName(), u"Копировать номер телефона"_s);
    EXPECT_NE(find(QString::fromLatin1(Table::statusKeyPrefix) + u"a-1"_s), nullptr);
    click(area);
    ASSERT_TRUE(flyout.isOpen());
    EXPECT_EQ(menuTexts(),
              (QStringList{u"(off) История абонента пока недоступна"_s, u"Копировать +79001110001"_s,
                           u"Копировать +79001110002"_s, u"Копировать +79001110003"_s}));
    // 4 px below the cell's bottom-left corner.
    const QPoint cellCorner = area->mapTo(page->window(), QPoint(0, area->height()));
    const QPoint menuCorner = flyout.content()->mapTo(page->window(), QPoint(0, 0));
    EXPECT_EQ(menuCorner.y(), cellCorner.y() + 4);
    EXPECT_EQ(menuCorner.x(), cellCorner.x());

    // A second click while the menu is open opens no second one.
    QWidget *menu = flyout.content();
    EXPECT_FALSE(table->openCopyMenu(find(nameKey(u"a-1"_s)), {u"Анна"_s}, false));
    EXPECT_EQ(flyout.content(), menu);

    auto *second = qobject_cast<VexoMenuFlyout *>(menu);
    QTest::keyClick(second, Qt::Key_Down);
    QTest::keyClick(second, Qt::Key_Down);
    QTest::keyClick(second, Qt::Key_Return);
    settle();
    EXPECT_FALSE(flyout.isOpen());
    EXPECT_EQ(clipboard.text, u"+79001110002"_s);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(OutboundCustomersTableTest, NoNameAndNoPhonesGivePlainCellsThatIgnoreClicks) {
    make({{.customerId = u"b-1"_s, .status = Status::failed}});
    EXPECT_EQ(find(phoneKey(u"b-1"_s)), nullptr);
    EXPECT_EQ(find(nameKey(u"b-1"_s)), nullptr);
    EXPECT_EQ(table->table()->props().rowBuilder(0).key, u"client-supervisor-outbound-customer-b-1"_s);
    auto *row = find(u"vexo-data-table-row-0"_s);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 10));
    settle();
    EXPECT_FALSE(flyout.isOpen());
    EXPECT_FALSE(table->openCopyMenu(row, {QString()}, true));
}

TEST_F(OutboundCustomersTableTest, AFailedClipboardWriteIsHandedToThePageAsANotice) {
    make({{.customerId = u"c-1"_s, .phone = u"+79001110009"_s, .name = u"Борис"_s}});
    clipboard.failing = true;
    click(find(nameKey(u"c-1"_s)));
    ASSERT_TRUE(flyout.isOpen());
    EXPECT_EQ(menuTexts().last(), u"Копировать имя: Борис"_s);
    flyout.close(u"Борис"_s);
    settle();
    EXPECT_EQ(clipboard.attempts, QStringList{u"Борис"_s});
    EXPECT_EQ(notices, QStringList{u"Не удалось скопировать значение в буфер обмена."_s});
}

TEST_F(OutboundCustomersTableTest, NoMenuOpensOnceThePageIsGone) {
    make({{.customerId = u"d-1"_s, .phone = u"+79001110009"_s}});
    auto *area = find(phoneKey(u"d-1"_s));
    Table::Props props = table->props();
    props.page = nullptr;
    table->setProps(std::move(props));
    EXPECT_FALSE(table->openCopyMenu(area, {u"+79001110009"_s}, true));
}

TEST_F(OutboundCustomersTableTest, TheChangeTimeFallsBackToTheCreatedTimeThenToADash) {
    const DateTime created = DateTime::local(2025, 3, 5, 9, 7);
    const DateTime changed = DateTime::local(2025, 12, 31, 23, 59);
    struct Case {
        std::optional<DateTime> changedAt, createdAt;
        QString shown;
    };
    for (const Case &c : {Case{changed, created, u"31.12.2025 23:59"_s},
                          Case{{}, created, u"05.03.2025 09:07"_s}, Case{{}, {}, u"—"_s}}) {
        const auto rows =
            rowsOf({{.customerId = u"e-1"_s, .changedAt = c.changedAt, .createdAt = c.createdAt}});
        EXPECT_EQ(clientSupervisorOutboundCustomerTimeText(rows.front().changedAt()), c.shown);
    }
    make({{.customerId = u"e-1"_s, .createdAt = created}});
    const VexoDataTableRow row = table->table()->props().rowBuilder(0);
    const VexoDataTableCell changedCell = row.cells.value(u"changedAt"_s);
    const auto *cell = std::get_if<VexoDataTableTextCell::Props>(&changedCell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, u"05.03.2025 09:07"_s);
    EXPECT_EQ(row.semanticLabel, u". . Не определён или в работе"_s);
    EXPECT_EQ(row.tooltip, u"Телефон не указан\nСтатус: Не определён или в работе"_s);
}

TEST_F(OutboundCustomersTableTest, AnEmptyListShowsTheEmptyText) {
    make({});
    EXPECT_EQ(table->table(), nullptr);
    EXPECT_NE(find(QString::fromLatin1(Table::emptyKey)), nullptr);
}

TEST_F(OutboundCustomersTableTest, HeaderClicksAskTheControllerWhichStartsTheChangeTimeDescending) {
    SupervisorDependenciesFixture fixture{1};
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    ClientSupervisorOutboundCampaignDetailController controller(
        u"c-1"_s, fixture.dependencies(), [](const VexoClientFailure &) {}, pageState, cache);
    make({{.customerId = u"f-1"_s, .phone = u"+79001110001"_s},
          {.customerId = u"f-2"_s, .phone = u"+79001110002"_s}});
    controller.setCustomerSort(Sort::phone);
    settle();
    const auto show = [&] {
        const auto &state = controller.state();
        Table::Props props = table->props();
        props.sort = state.customerSort;
        props.ascending = state.customerAscending;
        props.onSort = [&controller](Sort sort) { controller.setCustomerSort(sort); };
        table->setProps(std::move(props));
        settle();
    };
    show();
    const auto header = [&] { return find(u"vexo-data-table-header-changedAt"_s); };
    struct Step {
        Sort sort;
        bool ascending;
    };
    for (const Step step : {Step{Sort::changedAt, false}, Step{Sort::changedAt, true}}) {
        click(header());
        show();
        EXPECT_EQ(controller.state().customerSort, step.sort);
        EXPECT_EQ(controller.state().customerAscending, step.ascending);
        EXPECT_EQ(table->table()->props().sortColumnKey, u"changedAt"_s);
        EXPECT_EQ(table->table()->props().sortDirection, step.ascending
                                                             ? VexoDataTableSortDirection::ascending
                                                             : VexoDataTableSortDirection::descending);
    }
}

}  // namespace
}  // namespace vexo
