#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_views.h"
#include "platform/text/text.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorGroupNumberSort;

constexpr int searchWidth = 280;
constexpr int progressHeight = 2;
constexpr int ringSize = 24;
// "100.0" on one line beside the sort arrow.
constexpr double planWidth = 60;
// "Отсутствуют" and "Переведено" on one line, with room for the sort arrow.
constexpr double wideCounterMinWidth = 100;
constexpr double wideCounterMaxWidth = 110;
constexpr int scrollbarClearance = 10;

const QString rowKeyPrefix = QStringLiteral("client-supervisor-group-number-");

QString column(Sort sort) {
    return *clientSupervisorGroupNumberSortColumn(sort);
}

// The vertical scrollbar lies over the table's end: the last column keeps its digits clear of it.
VexoDataTableColumn lastColumn(VexoDataTableColumn column) {
    column.padding.setRight(column.padding.right() + scrollbarClearance);
    return column;
}

std::vector<VexoDataTableColumn> columns() {
    const QString calls = QStringLiteral("Вызовы");
    const QString agents = QStringLiteral("Агенты");
    using Align = VexoDataTableAlignment;
    const auto counter = [](Sort sort, const char *title, const QString &group, double minWidth = 44,
                            double maxWidth = 80) {
        return VexoDataTableColumn{.key = column(sort),
                                   .title = QString::fromUtf8(title),
                                   .groupTitle = group,
                                   .alignment = Align::end,
                                   .flex = 1,
                                   .minWidth = minWidth,
                                   .maxWidth = maxWidth,
                                   .sortable = true};
    };
    return {
        {.key = column(Sort::title),
         .title = QStringLiteral("Групповые номера"),
         .flex = 3,
         .minWidth = 220,
         .sortable = true},
        counter(Sort::callsReceived, "Принято", calls),
        counter(Sort::callsAcceptedTransfer, "Переведено", calls, wideCounterMinWidth, wideCounterMaxWidth),
        counter(Sort::callsLost, "Потеряно", calls),
        {.key = column(Sort::phone), .title = QStringLiteral("Номер"), .width = 80, .sortable = true},
        {.key = column(Sort::planCompleted),
         .title = QStringLiteral("%"),
         .groupTitle = agents,
         .alignment = Align::end,
         .width = planWidth,
         .sortable = true,
         .headerTooltip = QStringLiteral("План %")},
        counter(Sort::agentsActive, "Активны", agents),
        counter(Sort::agentsPaused, "На паузе", agents),
        lastColumn(
            counter(Sort::agentsAbsent, "Отсутствуют", agents, wideCounterMinWidth, wideCounterMaxWidth)),
    };
}

}  // namespace

ClientSupervisorGroupNumbersListPage::ClientSupervisorGroupNumbersListPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    Q_ASSERT(props_.store && props_.cache);
    controller_ = std::make_unique<ClientSupervisorGroupNumbersListController>(
        props_.dependencies, props_.onFailure, *props_.store, *props_.cache);
    search_.setText(controller_->state().search);
    vertical_.jumpTo(controller_->verticalOffset());
    horizontal_.jumpTo(controller_->horizontalOffset());

    auto *header = new QWidget(this);
    header->setFixedHeight(34);
    title_ = groupNumbersTextLabel(QStringLiteral("Групповые номера"),
                                   QStringLiteral("client-supervisor-group-numbers-title"), header);
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    searchInput_ =
        new VexoTextInput({.controller = &search_,
                           .placeholder = QStringLiteral("Имя группового номера или номер"),
                           .semanticLabel = QStringLiteral("Поиск групповых номеров"),
                           .onChanged = [this](const QString &text) { controller_->setSearch(text); },
                           .key = QStringLiteral("client-supervisor-group-numbers-search")},
                          header);
    searchInput_->setFixedWidth(searchWidth);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(title_, 1);
    headerRow->addWidget(searchInput_);

    // The strip keeps its height while the bar is hidden, so the rows do not move.
    auto *strip = new QWidget(this);
    strip->setFixedHeight(progressHeight);
    progress_ = new VexoProgressBar(
        {.height = progressHeight, .key = QStringLiteral("client-supervisor-group-numbers-progress")}, strip);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);

    auto *warningContent = new QWidget;
    auto *warningRow = new QHBoxLayout(warningContent);
    warningRow->setContentsMargins(0, 0, 0, 0);
    auto *warningText = groupNumbersTextLabel(
        QStringLiteral("Показан последний сохранённый снимок."),
        QStringLiteral("client-supervisor-group-numbers-warning-message"), warningContent);
    warningText->setWordWrap(true);
    warningRow->addWidget(warningText, 1);
    warningRow->addWidget(
        new VexoButton({.text = QStringLiteral("Повторить"),
                        .onPressed = [this] { controller_->refresh().ignore(); },
                        .variant = VexoButtonVariant::ghost,
                        .compact = true,
                        .key = QStringLiteral("client-supervisor-group-numbers-warning-retry")},
                       warningContent));
    warning_ = new VexoInfoBar({.title = QStringLiteral("Не удалось обновить групповые номера"),
                                .contentWidget = warningContent,
                                .severity = VexoInfoBarSeverity::warning,
                                .key = QStringLiteral("client-supervisor-group-numbers-warning")},
                               this);

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("supervisor-group-numbers-result-background"));
    areaStack_ = new QStackedLayout(area_);
    ring_ = new QWidget(area_);
    auto *ringLayout = new QVBoxLayout(ring_);
    ringLayout->addWidget(
        new VexoProgressRing(
            {.size = ringSize, .key = QStringLiteral("client-supervisor-group-numbers-loading")}, ring_),
        0, Qt::AlignCenter);
    error_ = new GroupNumbersErrorState({.message = QStringLiteral("Не удалось загрузить групповые номера"),
                                         .key = QStringLiteral("client-supervisor-group-numbers-error"),
                                         .onRetry = [this] { controller_->refresh().ignore(); }},
                                        area_);
    empty_ = groupNumbersTextLabel(QString(), QStringLiteral("client-supervisor-group-numbers-empty"), area_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    areaStack_->addWidget(ring_);
    areaStack_->addWidget(error_);
    areaStack_->addWidget(empty_);

    count_ =
        groupNumbersTextLabel(QString(), QStringLiteral("client-supervisor-group-numbers-count"), nullptr);
    refreshBar_ = new VexoRefreshBar(
        {.leading = count_, .refreshTooltip = QStringLiteral("Обновить групповые номера")}, this);

    const VexoThemeData &theme = theme_.data();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addSpacing(theme.spacing().xs);
    layout->addWidget(strip);
    layout->addWidget(warning_);
    layout->addWidget(area_, 1);
    layout->addWidget(refreshBar_);

    subscription_ =
        controller_->states().listen([this](const ClientSupervisorGroupNumbersListState &) { render(); });
    render();
    controller_->load().ignore();
}

ClientSupervisorGroupNumbersListPage::~ClientSupervisorGroupNumbersListPage() {
    subscription_.cancel().ignore();
    saveOffsets();
    controller_->dispose();
    // The table lets go of the scroll controllers before they go.
    delete table_;
    table_ = nullptr;
}

void ClientSupervisorGroupNumbersListPage::open(const QString &queueId) {
    if (opened_) return;
    opened_ = true;
    saveOffsets();
    if (props_.onOpen) props_.onOpen(queueId);
}

void ClientSupervisorGroupNumbersListPage::saveOffsets() {
    // A table not on screen has no position of its own: the remembered one stays.
    const bool shown = table_ != nullptr && areaStack_->currentWidget() == table_;
    controller_->setScrollOffsets(
        shown && vertical_.isAttached() ? vertical_.offset() : controller_->verticalOffset(),
        shown && horizontal_.isAttached() ? horizontal_.offset() : controller_->horizontalOffset());
}

bool ClientSupervisorGroupNumbersListPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientSupervisorGroupNumbersListPage::render() {
    const ClientSupervisorGroupNumbersListState &state = controller_->state();
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    styleGroupNumbersLabel(title_, type.title.withColor(theme.colorScheme().textPrimary));
    styleGroupNumbersLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
    styleGroupNumbersLabel(count_, type.body.withColor(theme.colorScheme().textSecondary));

    const bool busy = state.loading || state.refreshing;
    progress_->setVisible(busy);
    warning_->setVisible(state.failure.has_value() && state.hasSnapshot);

    if (state.loading && !state.hasSnapshot) {
        areaStack_->setCurrentWidget(ring_);
    } else if (state.failure && !state.hasSnapshot) {
        areaStack_->setCurrentWidget(error_);
    } else if (state.rows.isEmpty()) {
        empty_->setText(text::trim(state.search).isEmpty() ? QStringLiteral("Групповые номера не найдены")
                                                           : QStringLiteral("Нет совпадений"));
        areaStack_->setCurrentWidget(empty_);
    } else {
        renderTable(state);
        areaStack_->setCurrentWidget(table_);
    }

    count_->setText(QStringLiteral("Групповых номеров: ") + QString::number(state.rows.size()));
    refreshBar_->setProps({.lastRefreshedAt = state.updatedAt,
                           .onRefresh = [this] { controller_->refresh().ignore(); },
                           .refreshing = busy,
                           .leading = count_,
                           .refreshTooltip = QStringLiteral("Обновить групповые номера")});
}

void ClientSupervisorGroupNumbersListPage::renderTable(const ClientSupervisorGroupNumbersListState &state) {
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = static_cast<int>(state.rows.size()),
        .rowBuilder =
            [this, rows = state.rows](int index) {
                const ClientSupervisorGroupNumberRow &row = rows[index];
                const SupervisorGroupNumberSummary &summary = row.summary();
                const QString queueId = summary.queueId();
                VexoDataTableRow built{
                    .key = rowKeyPrefix + queueId,
                    .onPressed = [this, queueId] { open(queueId); },
                    .semanticLabel = QStringLiteral("Открыть групповой номер ") + row.title()};
                const QString tooltip = row.knownInDirectory()
                                            ? row.title()
                                            : row.title() + QStringLiteral(". Нет данных в справочнике");
                built.cells.insert(
                    column(Sort::title),
                    VexoDataTableTextCell::Props{.text = row.title(), .tooltip = tooltip, .maxLines = 1});
                const auto number = [](int value) {
                    return VexoDataTableNumericCell{.text = QString::number(value)};
                };
                built.cells.insert(column(Sort::callsReceived), number(summary.callsReceived()));
                built.cells.insert(column(Sort::callsAcceptedTransfer), number(summary.callsTransferred()));
                built.cells.insert(column(Sort::callsLost), number(summary.callsLost()));
                built.cells.insert(
                    column(Sort::phone),
                    VexoDataTableTextCell::Props{.text = row.phone(), .tooltip = row.phone(), .maxLines = 1});
                built.cells.insert(
                    column(Sort::planCompleted),
                    VexoDataTableNumericCell{.text = clientSupervisorGroupNumberPlanText(row)});
                built.cells.insert(column(Sort::agentsActive), number(summary.agentsActive()));
                built.cells.insert(column(Sort::agentsPaused), number(summary.agentsPaused()));
                built.cells.insert(column(Sort::agentsAbsent), number(summary.agentsAbsent()));
                return built;
            },
        .sortColumnKey = clientSupervisorGroupNumberSortColumn(state.sort),
        .sortDirection =
            state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending,
        .sortCycle = VexoDataTableSortCycle::threeState,
        .onSort =
            [this](const QString &columnKey, VexoDataTableSortDirection direction) {
                if (const auto sort = clientSupervisorGroupNumberSortOfColumn(columnKey))
                    controller_->setSort(*sort, direction == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearSort(); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .key = QStringLiteral("client-supervisor-group-numbers-table"),
    };
    if (!table_) {
        table_ = new VexoDataTable(std::move(props), area_);
        areaStack_->addWidget(table_);
    } else {
        table_->setProps(std::move(props));
    }
}

}  // namespace vexo
