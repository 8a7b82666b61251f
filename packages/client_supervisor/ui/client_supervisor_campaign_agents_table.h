#pragma once

// ClientSupervisorCampaignAgentsTable<Row>: the agent statistics of a campaign or group number, a
// VexoDataTable over the page's own agent rows, in the order the page keeps them. Eleven sortable
// columns: the operators, six call counters grouped under "Вызовы", three durations and the share in
// percent; the three-state sort cycle (ascending, descending, none) answered through onSort and
// onClearSort; rows 34 high under two header bands of 28. A row is keyed rowKeyPrefix + user id and
// reads name + ". " + status label. Its operator cell is a 4 px bar in the status colour (tooltip:
// the status label; key: statusKeyPrefix + user id) and the name, passed through wrapNameCell (which
// may wrap it, e.g. to open the agent's calls) and padded 8 on each side.
//
//     auto *table = new ClientSupervisorCampaignAgentsTable<AgentRow>({
//         .agents = rows, .statistics = [](const AgentRow &r) { return r.agent; },
//         .name = [](const AgentRow &r) { return r.name; }, .statusLabel = ..., .percent = ...,
//         .onSort = ..., .onClearSort = ..., .rowKeyPrefix = "client-supervisor-outbound-agent-",
//         .statusKeyPrefix = "client-supervisor-outbound-agent-status-"});

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "platform/time/date_time.h"
#include "vexo_client_contracts/supervisor/supervisor_campaign_agent.h"
#include "vexo_ui/foundation/vexo_color_scheme.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {

// The eleven columns, in order.
std::vector<VexoDataTableColumn> clientSupervisorCampaignAgentColumns();
// Hours (not wrapped at 24), minutes and seconds, each of two digits or more, from the whole
// microseconds; "—" when absent.
QString clientSupervisorAgentDurationText(const std::optional<Duration> &duration);
// One decimal with a full stop, rounded from the value as it is held (12.345 gives "12.3"); "—" when
// absent.
QString clientSupervisorAgentPercentText(const std::optional<double> &percent);
QColor clientSupervisorAgentStatusColor(SupervisorAgentStatus status, const VexoColorScheme &colors);

// The part of the table that does not depend on the page's row type.
class ClientSupervisorCampaignAgentsTableBase : public QWidget {
    Q_OBJECT
public:
    VexoDataTable *table() const { return table_; }

protected:
    // What one agent shows, taken from the page's row.
    struct AgentCells {
        SupervisorCampaignAgent statistics;
        QString name;
        QString statusLabel;
        std::optional<double> percent;
    };
    using NameCellWrapper = std::function<QWidget *(QWidget *parent, QWidget *nameCell)>;
    struct TableProps {
        int rowCount = 0;
        std::function<VexoDataTableRow(int index)> rowBuilder;
        std::optional<QString> sortColumn;
        std::optional<VexoDataTableSortDirection> sortDirection;
        std::function<void(const QString &, VexoDataTableSortDirection)> onSort;
        std::function<void()> onClearSort;
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
        QString key;
    };

    explicit ClientSupervisorCampaignAgentsTableBase(QWidget *parent);
    void applyTable(TableProps props);
    static VexoDataTableRow agentRow(const AgentCells &cells, const QString &rowKeyPrefix,
                                     const QString &statusKeyPrefix, NameCellWrapper wrap);

private:
    ClientSupervisorCampaignAgentsTableStyle style_;
    VexoDataTable *table_;
};

template <class Row>
class ClientSupervisorCampaignAgentsTable : public ClientSupervisorCampaignAgentsTableBase {
public:
    struct Props {
        std::vector<Row> agents = {};
        std::function<SupervisorCampaignAgent(const Row &)> statistics = {};
        std::function<QString(const Row &)> name = {};
        std::function<QString(const Row &)> statusLabel = {};
        std::function<std::optional<double>(const Row &)> percent = {};
        std::optional<QString> sortColumn = {};
        std::optional<VexoDataTableSortDirection> sortDirection = {};
        std::function<void(const QString &columnKey, VexoDataTableSortDirection direction)> onSort = {};
        std::function<void()> onClearSort = {};
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
        QString rowKeyPrefix = {};
        QString statusKeyPrefix = {};
        std::function<QWidget *(QWidget *parent, const Row &row, QWidget *nameCell)> wrapNameCell = {};
        QString key = {};
    };

    explicit ClientSupervisorCampaignAgentsTable(Props props, QWidget *parent = nullptr)
        : ClientSupervisorCampaignAgentsTableBase(parent) {
        setProps(std::move(props));
    }

    const Props &props() const { return *props_; }
    void setProps(Props props) {
        // Rows are built lazily, after this returns, and the table keeps its builder until the next
        // setProps: the builder shares the props it reads.
        props_ = std::make_shared<const Props>(std::move(props));
        const std::shared_ptr<const Props> shared = props_;
        applyTable({.rowCount = int(shared->agents.size()),
                    .rowBuilder = [shared](int index) { return rowOf(shared, index); },
                    .sortColumn = shared->sortColumn,
                    .sortDirection = shared->sortDirection,
                    .onSort = shared->onSort,
                    .onClearSort = shared->onClearSort,
                    .verticalController = shared->verticalController,
                    .horizontalController = shared->horizontalController,
                    .key = shared->key});
    }

private:
    static VexoDataTableRow rowOf(const std::shared_ptr<const Props> &props, int index) {
        const Row &row = props->agents.at(index);
        AgentCells cells{.statistics = props->statistics(row),
                         .name = props->name ? props->name(row) : QString(),
                         .statusLabel = props->statusLabel ? props->statusLabel(row) : QString(),
                         .percent = props->percent ? props->percent(row) : std::nullopt};
        NameCellWrapper wrap;
        if (props->wrapNameCell) {
            wrap = [props, index](QWidget *parent, QWidget *nameCell) {
                return props->wrapNameCell(parent, props->agents.at(index), nameCell);
            };
        }
        return agentRow(cells, props->rowKeyPrefix, props->statusKeyPrefix, std::move(wrap));
    }

    std::shared_ptr<const Props> props_;
};

}  // namespace vexo
