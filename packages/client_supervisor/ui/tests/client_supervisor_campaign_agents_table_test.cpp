#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"

#include <gtest/gtest.h>

#include <QTest>

#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table_parts.h"
#include "vexo_ui/testing/render.h"

using namespace std::chrono_literals;

namespace vexo {
namespace {

// A page's own row: the statistics with what the page adds to them.
struct AgentRow {
    SupervisorCampaignAgent agent;
    QString name;
    std::optional<double> percent;
};

QString statusLabel(SupervisorAgentStatus status) {
    switch (status) {
        case SupervisorAgentStatus::active:
            return QStringLiteral("Активен");
        case SupervisorAgentStatus::paused:
            return QStringLiteral("Пауза");
        default:
            return QStringLiteral("Не в задаче");
    }
}

std::vector<AgentRow> agents() {
    return {
        {SupervisorCampaignAgent({.userId = QStringLiteral("u1"),
                                  .status = SupervisorAgentStatus::active,
                                  .callsSuccessful = 12,
                                  .callsUnsuccessful = 4,
                                  .callsCanceled = 3,
                                  .callsShort = 2,
                                  .callsTransferCompleted = 1,
                                  .callsTransferAccepted = 7,
                                  .durationTotal = 24h + 1h + 1min + 1s,
                                  .waitingMedian = 42s}),
         QStringLiteral("Иванова Мария"), 12.345},
        {SupervisorCampaignAgent({.userId = QStringLiteral("u2"), .status = SupervisorAgentStatus::paused}),
         QStringLiteral("Петров Пётр"), std::nullopt}};
}

struct Sorted {
    QString column;
    std::optional<VexoDataTableSortDirection> direction;  // none: cleared
    friend bool operator==(const Sorted &, const Sorted &) = default;
};

struct Stage {
    explicit Stage(std::optional<QString> sortColumn = {},
                   std::optional<VexoDataTableSortDirection> direction = {})
        : scope(VexoThemeData::defaultLight()) {
        table = new ClientSupervisorCampaignAgentsTable<AgentRow>(
            {.agents = agents(),
             .statistics = [](const AgentRow &row) { return row.agent; },
             .name = [](const AgentRow &row) { return row.name; },
             .statusLabel = [](const AgentRow &row) { return statusLabel(row.agent.status()); },
             .percent = [](const AgentRow &row) { return row.percent; },
             .sortColumn = sortColumn,
             .sortDirection = direction,
             .onSort =
                 [this](const QString &key, VexoDataTableSortDirection d) {
                     sorts.push_back({key, d});
                 },
             .onClearSort =
                 [this] {
                     sorts.push_back({QString(), std::nullopt});
                 },
             .verticalController = &vertical,
             .horizontalController = &horizontal,
             .rowKeyPrefix = QStringLiteral("agent-"),
             .statusKeyPrefix = QStringLiteral("agent-status-"),
             .wrapNameCell = [this](QWidget *parent, const AgentRow &row, QWidget *nameCell) -> QWidget * {
                 wrapped.push_back(row.agent.userId());
                 auto *wrapper = new QWidget(parent);
                 wrapper->setObjectName(QStringLiteral("wrapped-") + row.agent.userId());
                 nameCell->setParent(wrapper);
                 nameCell->setGeometry(0, 0, 200, 33);
                 return wrapper;
             }});
        scope.setChild(table);
        scope.resize(1300, 300);
        scope.show();
    }
    QString text(int row, const char *column) const {
        auto *cell = table->findChild<VexoDataTableTextCell *>(
            QStringLiteral("vexo-data-table-cell-%1-%2").arg(row).arg(QLatin1String(column)));
        return cell != nullptr ? cell->props().text : QStringLiteral("<none>");
    }
    QWidget *header(const char *key) const {
        return table->findChild<QWidget *>(QStringLiteral("vexo-data-table-header-") + QLatin1String(key));
    }

    VexoScrollController vertical;
    VexoScrollController horizontal;
    VexoThemeScope scope;
    ClientSupervisorCampaignAgentsTable<AgentRow> *table;
    std::vector<Sorted> sorts;
    std::vector<QString> wrapped;
};

TEST(ClientSupervisorCampaignAgentsTableTest, DurationsCountWholeSecondsInHoursNotWrappedAtADay) {
    const std::pair<std::optional<Duration>, const char *> cases[] = {
        {std::nullopt, "—"},          {0s, "00:00:00"},
        {59s + 999999us, "00:00:59"}, {24h + 1h + 1min + 1s, "25:01:01"},
        {100h + 5s, "100:00:05"},
    };
    for (const auto &[duration, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(clientSupervisorAgentDurationText(duration), QString::fromUtf8(expected));
    }
}

TEST(ClientSupervisorCampaignAgentsTableTest, PercentsHaveOneDecimalRoundedFromTheValueAsHeld) {
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, "—"}, {12.345, "12.3"}, {0.05, "0.1"}, {100.0, "100.0"},
        {0.0, "0.0"},        {2.25, "2.3"},    {0.75, "0.8"}, {2.35, "2.4"},
    };
    for (const auto &[percent, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(clientSupervisorAgentPercentText(percent), QString::fromUtf8(expected));
    }
}

TEST(ClientSupervisorCampaignAgentsTableTest, RowsShowTheAgentsFiguresUnderTheGroupedHeader) {
    Stage stage;
    VexoDataTable *table = stage.table->table();
    EXPECT_EQ(table->props().rowHeight, 34);
    EXPECT_EQ(table->headerBottom(), 1 + 2 * 28);
    const std::vector<std::pair<const char *, const char *>> first = {{"successful", "12"},
                                                                      {"canceled", "3"},
                                                                      {"short", "2"},
                                                                      {"unsuccessful", "4"},
                                                                      {"transferCompleted", "1"},
                                                                      {"transferAccepted", "7"},
                                                                      {"durationTotal", "25:01:01"},
                                                                      {"durationP90", "—"},
                                                                      {"waitingMedian", "00:00:42"},
                                                                      {"percent", "12.3"}};
    for (const auto &[column, expected] : first) {
        SCOPED_TRACE(column);
        EXPECT_EQ(stage.text(0, column), QString::fromUtf8(expected));
    }
    EXPECT_EQ(stage.text(1, "percent"), QStringLiteral("—"));
    EXPECT_EQ(stage.text(1, "durationTotal"), QStringLiteral("—"));
    // The name cell, wrapped by the page.
    ASSERT_NE(stage.table->findChild<QWidget *>(QStringLiteral("wrapped-u1")), nullptr);
    EXPECT_NE(std::find(stage.wrapped.begin(), stage.wrapped.end(), QStringLiteral("u2")),
              stage.wrapped.end());
    auto *name =
        stage.table->findChild<QWidget *>(QStringLiteral("wrapped-u1"))->findChild<VexoDataTableTextCell *>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->props().text, QStringLiteral("Иванова Мария"));
    // Every header, the group's band above the call counters.
    for (const char *key :
         {"operator", "successful", "canceled", "short", "unsuccessful", "transferCompleted",
          "transferAccepted", "durationTotal", "durationP90", "waitingMedian", "percent"})
        EXPECT_NE(stage.header(key), nullptr) << key;
    const VexoDataTableLayout &layout = table->layout();
    ASSERT_EQ(layout.groups.size(), 1u);
    EXPECT_EQ(layout.groups[0].title, QStringLiteral("Вызовы"));
    EXPECT_EQ(layout.groups[0].firstColumn, 1);
    EXPECT_EQ(layout.groups[0].lastColumn, 6);
}

TEST(ClientSupervisorCampaignAgentsTableTest, EachRowIsKeyedByUserAndReadsNameAndStatusBesideItsStatusBar) {
    Stage stage;
    const QImage image = testing::renderWidget(&stage.scope);
    const VexoColorScheme &colors = VexoThemeData::defaultLight().colorScheme();
    const std::tuple<const char *, const char *, QColor> rows[] = {
        {"u1", "Иванова Мария. Активен", colors.success},
        {"u2", "Петров Пётр. Пауза", colors.statusPostProcessing},
    };
    const auto bodyRows = stage.table->findChildren<detail::VexoDataTableBodyRow *>();
    for (const auto &[user, label, colour] : rows) {
        SCOPED_TRACE(user);
        const QString id = QString::fromLatin1(user);
        const auto row = std::find_if(bodyRows.begin(), bodyRows.end(),
                                      [&](auto *r) { return r->rowKey() == QStringLiteral("agent-") + id; });
        ASSERT_NE(row, bodyRows.end());
        QWidget *surface = (*row)->findChild<QWidget *>(
            QStringLiteral("vexo-data-table-row-surface-%1").arg((*row)->index()));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->accessibleName(), QString::fromUtf8(label));
        QWidget *bar = stage.table->findChild<QWidget *>(QStringLiteral("agent-status-") + id);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->width(), 4);
        EXPECT_EQ(bar->height(), 33);
        EXPECT_EQ(bar->toolTip(), statusLabel(id == QLatin1String("u1") ? SupervisorAgentStatus::active
                                                                        : SupervisorAgentStatus::paused));
        EXPECT_EQ(testing::pixelAt(image, testing::centreIn(bar, &stage.scope)), colour);
    }
}

TEST(ClientSupervisorCampaignAgentsTableTest, HeaderClicksRunTheThreeStateCycle) {
    struct Case {
        std::optional<QString> sortColumn;
        std::optional<VexoDataTableSortDirection> direction;
        const char *clicked;
        Sorted expected;
    };
    using D = VexoDataTableSortDirection;
    const Case cases[] = {
        {std::nullopt, std::nullopt, "successful", {QStringLiteral("successful"), D::ascending}},
        {QStringLiteral("successful"),
         D::ascending,
         "successful",
         {QStringLiteral("successful"), D::descending}},
        {QStringLiteral("successful"), D::descending, "successful", {QString(), std::nullopt}},
        {QStringLiteral("successful"), D::descending, "percent", {QStringLiteral("percent"), D::ascending}},
        {std::nullopt, std::nullopt, "operator", {QStringLiteral("operator"), D::ascending}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicked);
        Stage stage(c.sortColumn, c.direction);
        QWidget *header = stage.header(c.clicked);
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(header, Qt::LeftButton);
        EXPECT_EQ(stage.sorts, (std::vector<Sorted>{c.expected}));
    }
}

}  // namespace
}  // namespace vexo
