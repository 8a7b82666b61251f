#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace {

const QString kDash = QStringLiteral("—");

VexoDataTableColumn counterColumn(const char *key, const char *title,
                                  const ClientSupervisorCampaignAgentsTableStyle &style) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromUtf8(title),
            .groupTitle = QStringLiteral("Вызовы"),
            .alignment = VexoDataTableAlignment::end,
            .flex = 1,
            .minWidth = double(style.countMinWidth),
            .maxWidth = double(style.countMaxWidth),
            .padding = {style.cellInset, 0, style.cellInset, 0},
            .sortable = true};
}

VexoDataTableColumn durationColumn(const char *key, const char *title,
                                   const ClientSupervisorCampaignAgentsTableStyle &style) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromUtf8(title),
            .alignment = VexoDataTableAlignment::start,
            .flex = 1,
            .minWidth = double(style.durationMinWidth),
            .maxWidth = double(style.durationMaxWidth),
            .padding = {style.cellInset, 0, style.cellInset, 0},
            .sortable = true};
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The bar at the start of the operator cell, in the colour of the agent's status.
class StatusBar : public QWidget {
public:
    explicit StatusBar(SupervisorAgentStatus status, int width) : status_(status) { setFixedWidth(width); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(),
                                clientSupervisorAgentStatusColor(status_, theme_.data().colorScheme()));
    }

private:
    SupervisorAgentStatus status_;
    VexoThemeCache theme_{this};
};

// The operator cell: the status bar and the (wrapped) name cell. It takes the column's whole width
// and the cell height, whatever its contents ask for.
class OperatorCell : public QWidget {
public:
    explicit OperatorCell(int height) : height_(height) {}
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }

private:
    int height_;
};

}  // namespace

std::vector<VexoDataTableColumn> clientSupervisorCampaignAgentColumns() {
    const ClientSupervisorCampaignAgentsTableStyle style;
    return {
        {.key = QStringLiteral("operator"),
         .title = QStringLiteral("Операторы"),
         .alignment = VexoDataTableAlignment::start,
         .flex = style.operatorFlex,
         .minWidth = double(style.operatorMinWidth),
         .padding = {0, 0, 0, 0},
         .sortable = true},
        counterColumn("successful", "Успешные", style),
        counterColumn("canceled", "Сброшенные", style),
        counterColumn("short", "Короткие", style),
        counterColumn("unsuccessful", "Неудачные", style),
        counterColumn("transferCompleted", "Перевод", style),
        counterColumn("transferAccepted", "Консультация", style),
        durationColumn("durationTotal", "Длительность", style),
        durationColumn("durationP90", "90 перц.", style),
        durationColumn("waitingMedian", "Ожидание", style),
        // Headed as the exported agents sheet heads it; a number, so it ends where the counters do.
        {.key = QStringLiteral("percent"),
         .title = QStringLiteral("%"),
         .alignment = VexoDataTableAlignment::end,
         .flex = 1,
         .minWidth = double(style.countMinWidth),
         .maxWidth = double(style.countMaxWidth),
         .padding = {style.cellInset, 0, style.cellInset, 0},
         .sortable = true},
    };
}

QString clientSupervisorAgentDurationText(const std::optional<Duration> &duration) {
    if (!duration) return kDash;
    const qint64 micros = duration->count();
    const qint64 seconds = (micros < 0 ? -micros : micros) / 1'000'000;
    const QString text = twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds % 3600 / 60) +
                         QLatin1Char(':') + twoDigits(seconds % 60);
    return micros <= -1'000'000 ? QLatin1Char('-') + text : text;
}

QString clientSupervisorAgentPercentText(const std::optional<double> &percent) {
    if (!percent || !std::isfinite(*percent)) return kDash;
    const double value = *percent;
    // The digits come from the exact binary value (12.345 is held as 12.34499…, hence "12.3"); only a
    // value exactly halfway between two tenths (2.25) rounds away from zero, where the standard
    // formatting would round to even.
    const double twentieths = value * 20;
    const bool halfway = std::fma(value, 20, -twentieths) == 0 && std::floor(twentieths) == twentieths &&
                         std::fmod(std::fabs(twentieths), 2) == 1;
    if (halfway) return QString::number((value * 10 + (value < 0 ? -0.5 : 0.5)) / 10, 'f', 1);
    return QString::number(value, 'f', 1);
}

QColor clientSupervisorAgentStatusColor(SupervisorAgentStatus status, const VexoColorScheme &colors) {
    switch (status) {
        case SupervisorAgentStatus::active:
            return colors.success;
        case SupervisorAgentStatus::paused:
            return colors.statusPostProcessing;
        case SupervisorAgentStatus::offline:
            return colors.textMuted;
        case SupervisorAgentStatus::notInTask:
            return colors.info;
        case SupervisorAgentStatus::unspecified:
            return colors.borderStrong;
    }
    return colors.borderStrong;
}

ClientSupervisorCampaignAgentsTableBase::ClientSupervisorCampaignAgentsTableBase(QWidget *parent)
    : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new VexoDataTable({.columns = clientSupervisorCampaignAgentColumns(),
                                .rowHeight = style_.rowHeight,
                                .headerHeight = style_.headerHeight});
    layout->addWidget(table_);
}

void ClientSupervisorCampaignAgentsTableBase::applyTable(TableProps props) {
    setObjectName(props.key);
    VexoDataTable::Props next = table_->props();
    next.rowCount = props.rowCount;
    next.rowBuilder = std::move(props.rowBuilder);
    next.sortColumnKey = std::move(props.sortColumn);
    next.sortDirection = props.sortDirection;
    next.sortCycle = VexoDataTableSortCycle::threeState;
    next.onSort = std::move(props.onSort);
    next.onClearSort = std::move(props.onClearSort);
    next.verticalController = props.verticalController;
    next.horizontalController = props.horizontalController;
    next.emptyPlaceholder = nullptr;  // the page puts its own empty state around the table
    table_->setProps(std::move(next));
}

VexoDataTableRow ClientSupervisorCampaignAgentsTableBase::agentRow(const AgentCells &cells,
                                                                   const QString &rowKeyPrefix,
                                                                   const QString &statusKeyPrefix,
                                                                   NameCellWrapper wrap) {
    const SupervisorCampaignAgent &agent = cells.statistics;
    VexoDataTableRow row{.key = rowKeyPrefix + agent.userId(),
                         .semanticLabel = cells.name + QStringLiteral(". ") + cells.statusLabel};
    const auto count = [](int value) { return VexoDataTableNumericCell{.text = QString::number(value)}; };
    const auto duration = [](const std::optional<Duration> &value) {
        return VexoDataTableTextCell::Props{
            .text = clientSupervisorAgentDurationText(value), .monospace = true, .textAlign = Qt::AlignLeft};
    };
    row.cells.insert(
        QStringLiteral("operator"),
        VexoDataTableWidgetCell{[status = agent.status(), statusKey = statusKeyPrefix + agent.userId(),
                                 statusLabel = cells.statusLabel, name = cells.name, wrap] {
            const ClientSupervisorCampaignAgentsTableStyle style;
            auto *cell = new OperatorCell(style.operatorCellHeight);
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(0);
            auto *bar = new StatusBar(status, style.statusBarWidth);
            bar->setObjectName(statusKey);
            bar->setToolTip(statusLabel);
            line->addWidget(bar);
            auto *padded = new QWidget;
            auto *inner = new QHBoxLayout(padded);
            inner->setContentsMargins(style.nameInset, 0, style.nameInset, 0);
            auto *nameCell = new VexoDataTableTextCell({.text = name, .textAlign = Qt::AlignLeft});
            QWidget *shown = wrap ? wrap(padded, nameCell) : nameCell;
            inner->addWidget(shown != nullptr ? shown : nameCell);
            line->addWidget(padded, 1);
            return cell;
        }});
    row.cells.insert(QStringLiteral("successful"), count(agent.callsSuccessful()));
    row.cells.insert(QStringLiteral("canceled"), count(agent.callsCanceled()));
    row.cells.insert(QStringLiteral("short"), count(agent.callsShort()));
    row.cells.insert(QStringLiteral("unsuccessful"), count(agent.callsUnsuccessful()));
    row.cells.insert(QStringLiteral("transferCompleted"), count(agent.callsTransferCompleted()));
    row.cells.insert(QStringLiteral("transferAccepted"), count(agent.callsTransferAccepted()));
    row.cells.insert(QStringLiteral("durationTotal"), duration(agent.durationTotal()));
    row.cells.insert(QStringLiteral("durationP90"), duration(agent.durationP90()));
    row.cells.insert(QStringLiteral("waitingMedian"), duration(agent.waitingMedian()));
    row.cells.insert(QStringLiteral("percent"),
                     VexoDataTableNumericCell{.text = clientSupervisorAgentPercentText(cells.percent)});
    return row;
}

}  // namespace vexo
