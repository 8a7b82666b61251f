#include "client_supervisor/tasks/ui/client_supervisor_tasks_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "platform/text/text.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

using Sort = ClientSupervisorTaskSort;

constexpr int searchWidth = 280;
constexpr int progressHeight = 2;
constexpr int ringSize = 24;
constexpr int errorIconSize = 32;
constexpr double percentWidth = 60;
// "Отсутствуют" on one line, with room for the sort arrow.
constexpr double offlineMinWidth = 100;
constexpr double offlineMaxWidth = 110;

const QString rowKeyPrefix = QStringLiteral("client-supervisor-task-");

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QLabel *textLabel(const QString &text, const QString &key, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    return label;
}

// What the table area shows when the first load failed: nothing is held to show instead.
class ErrorState final : public QWidget {
public:
    ErrorState(std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("client-supervisor-tasks-error"));
        icon_ = new QLabel(this);
        icon_->setAlignment(Qt::AlignCenter);
        message_ = textLabel(QStringLiteral("Не удалось загрузить задачи"),
                             QStringLiteral("client-supervisor-tasks-error-message"), this);
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        auto *retry = new VexoButton({.text = QStringLiteral("Повторить"),
                                      .onPressed = std::move(onRetry),
                                      .variant = VexoButtonVariant::secondary,
                                      .key = QStringLiteral("client-supervisor-tasks-error-retry")},
                                     this);
        column_ = new QVBoxLayout(this);
        column_->addStretch(1);
        column_->addWidget(icon_, 0, Qt::AlignHCenter);
        column_->addWidget(message_, 0, Qt::AlignHCenter);
        column_->addWidget(retry, 0, Qt::AlignHCenter);
        column_->addStretch(1);
    }

    void applyTheme(const VexoThemeData &theme) {
        column_->setSpacing(theme.spacing().xs);
        icon_->setPixmap(VexoIcon::pixmap(VexoIcon::errorBadge, errorIconSize, theme.colorScheme().danger,
                                          devicePixelRatioF()));
        styleLabel(message_,
                   theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textPrimary));
    }

private:
    QLabel *icon_;
    QLabel *message_;
    QVBoxLayout *column_;
};

std::vector<VexoDataTableColumn> columns() {
    const QString agents = QStringLiteral("Агенты");
    using Align = VexoDataTableAlignment;
    return {
        {.key = clientSupervisorTaskSortName(Sort::title),
         .title = QStringLiteral("Задачи"),
         .flex = 3,
         .minWidth = 220,
         .sortable = true},
        {.key = clientSupervisorTaskSortName(Sort::strategy),
         .title = QStringLiteral("Стратегия"),
         .flex = 2,
         .minWidth = 200,
         .sortable = true},
        {.key = clientSupervisorTaskSortName(Sort::phone),
         .title = QStringLiteral("Номер"),
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 100,
         .sortable = true},
        // 34 pixels, as first drawn, cut "100.0" into two lines and hid the title behind the sort
        // arrow: the column is as wide as its widest value and the arrow.
        {.key = clientSupervisorTaskSortName(Sort::planCompleted),
         .title = QStringLiteral("%"),
         .groupTitle = agents,
         .alignment = Align::end,
         .width = percentWidth,
         .sortable = true,
         .headerTooltip = QStringLiteral("План %")},
        {.key = clientSupervisorTaskSortName(Sort::active),
         .title = QStringLiteral("Активны"),
         .groupTitle = agents,
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 44,
         .maxWidth = 80,
         .sortable = true},
        {.key = clientSupervisorTaskSortName(Sort::paused),
         .title = QStringLiteral("На паузе"),
         .groupTitle = agents,
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 44,
         .maxWidth = 80,
         .sortable = true},
        {.key = clientSupervisorTaskSortName(Sort::offline),
         .title = QStringLiteral("Отсутствуют"),
         .groupTitle = agents,
         .alignment = Align::end,
         .flex = 1,
         .minWidth = offlineMinWidth,
         .maxWidth = offlineMaxWidth,
         .sortable = true},
    };
}

}  // namespace

ClientSupervisorTasksListPage::ClientSupervisorTasksListPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    Q_ASSERT(props_.pageStateStore && props_.snapshotCache);
    controller_ = std::make_unique<ClientSupervisorTasksListController>(
        props_.dependencies, props_.onFailure, *props_.pageStateStore, *props_.snapshotCache);
    search_.setText(controller_->state().search);
    vertical_.jumpTo(controller_->scrollOffset());

    auto *header = new QWidget(this);
    title_ = textLabel(QStringLiteral("Задачи"), QStringLiteral("client-supervisor-tasks-title"), header);
    searchInput_ =
        new VexoTextInput({.controller = &search_,
                           .placeholder = QStringLiteral("Поиск по задаче или номеру"),
                           .semanticLabel = QStringLiteral("Поиск задач"),
                           .onChanged = [this](const QString &text) { controller_->setSearch(text); },
                           .key = QStringLiteral("client-supervisor-tasks-search")},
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
        {.height = progressHeight, .key = QStringLiteral("client-supervisor-tasks-progress")}, strip);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);

    auto *warningContent = new QWidget;
    auto *warningRow = new QHBoxLayout(warningContent);
    warningRow->setContentsMargins(0, 0, 0, 0);
    auto *warningText = textLabel(QStringLiteral("Показан последний сохранённый снимок."),
                                  QStringLiteral("client-supervisor-tasks-warning-message"), warningContent);
    warningText->setWordWrap(true);
    warningRow->addWidget(warningText, 1);
    warningRow->addWidget(new VexoButton({.text = QStringLiteral("Повторить"),
                                          .onPressed = [this] { controller_->refresh().ignore(); },
                                          .variant = VexoButtonVariant::ghost,
                                          .compact = true,
                                          .key = QStringLiteral("client-supervisor-tasks-warning-retry")},
                                         warningContent));
    warning_ = new VexoInfoBar({.title = QStringLiteral("Не удалось обновить задачи"),
                                .contentWidget = warningContent,
                                .severity = VexoInfoBarSeverity::warning,
                                .key = QStringLiteral("client-supervisor-tasks-warning")},
                               this);

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("supervisor-tasks-result-background"));
    areaStack_ = new QStackedLayout(area_);
    ring_ = new QWidget(area_);
    auto *ringLayout = new QVBoxLayout(ring_);
    ringLayout->addWidget(
        new VexoProgressRing({.size = ringSize, .key = QStringLiteral("client-supervisor-tasks-loading")},
                             ring_),
        0, Qt::AlignCenter);
    error_ = new ErrorState([this] { controller_->refresh().ignore(); }, area_);
    empty_ = textLabel(QString(), QStringLiteral("client-supervisor-tasks-empty"), area_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    areaStack_->addWidget(ring_);
    areaStack_->addWidget(error_);
    areaStack_->addWidget(empty_);

    count_ = textLabel(QString(), QStringLiteral("client-supervisor-tasks-count"), nullptr);
    refreshBar_ =
        new VexoRefreshBar({.leading = count_, .refreshTooltip = QStringLiteral("Обновить задачи")}, this);

    const VexoThemeData &theme = theme_.data();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(theme.spacing().xs);
    column->addWidget(strip);
    column->addWidget(warning_);
    column->addWidget(area_, 1);
    column->addWidget(refreshBar_);

    subscription_ =
        controller_->states().listen([this](const ClientSupervisorTasksListState &) { render(); });
    render();
    controller_->load().ignore();
}

ClientSupervisorTasksListPage::~ClientSupervisorTasksListPage() {
    subscription_.cancel().ignore();
    controller_->saveMemento(liveOffset());
    controller_->dispose();
    // The table lets go of the scroll controllers before they go.
    delete table_;
    table_ = nullptr;
}

void ClientSupervisorTasksListPage::openTask(const QString &queueId) {
    controller_->saveMemento(liveOffset());
    if (props_.onOpenTask) props_.onOpenTask(queueId);
}

double ClientSupervisorTasksListPage::liveOffset() const {
    return vertical_.isAttached() ? vertical_.offset() : 0;
}

bool ClientSupervisorTasksListPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientSupervisorTasksListPage::render() {
    const ClientSupervisorTasksListState &state = controller_->state();
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    styleLabel(title_, type.title.withColor(theme.colorScheme().textPrimary));
    styleLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
    styleLabel(count_, type.body.withColor(theme.colorScheme().textSecondary));
    static_cast<ErrorState *>(error_)->applyTheme(theme);

    const bool busy = state.loading || state.refreshing;
    progress_->setVisible(busy);
    // Held rows stay on screen under the warning, even when the search keeps none of them.
    const bool held = controller_->hasSnapshot();
    warning_->setVisible(state.failure.has_value() && held);

    if (state.loading && state.rows.isEmpty()) {
        areaStack_->setCurrentWidget(ring_);
    } else if (state.failure && !held) {
        areaStack_->setCurrentWidget(error_);
    } else if (state.rows.isEmpty()) {
        empty_->setText(text::trim(state.search).isEmpty() ? QStringLiteral("Задачи не найдены")
                                                           : QStringLiteral("Нет совпадений"));
        areaStack_->setCurrentWidget(empty_);
    } else {
        renderTable(state);
        areaStack_->setCurrentWidget(table_);
    }

    count_->setText(QStringLiteral("Задач: ") + QString::number(state.rows.size()));
    refreshBar_->setProps({.lastRefreshedAt = state.updatedAt,
                           .onRefresh = [this] { controller_->refresh().ignore(); },
                           .refreshing = busy,
                           .leading = count_,
                           .refreshTooltip = QStringLiteral("Обновить задачи")});
}

void ClientSupervisorTasksListPage::renderTable(const ClientSupervisorTasksListState &state) {
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = static_cast<int>(state.rows.size()),
        .rowBuilder =
            [this, rows = state.rows](int index) {
                const ClientSupervisorTaskRow &row = rows[index];
                const QString queueId = row.summary().queueId();
                VexoDataTableRow built{.key = rowKeyPrefix + queueId,
                                       .onPressed = [this, queueId] { openTask(queueId); },
                                       .semanticLabel = QStringLiteral("Открыть задачу ") + row.title()};
                built.cells.insert(
                    clientSupervisorTaskSortName(Sort::title),
                    VexoDataTableTextCell::Props{.text = row.title(), .tooltip = row.title(), .maxLines = 1});
                const QString strategy = clientSupervisorTaskStrategyText(row.summary().strategy());
                built.cells.insert(
                    clientSupervisorTaskSortName(Sort::strategy),
                    VexoDataTableTextCell::Props{.text = strategy, .tooltip = strategy, .maxLines = 1});
                built.cells.insert(clientSupervisorTaskSortName(Sort::phone),
                                   VexoDataTableNumericCell{.text = row.phone()});
                built.cells.insert(
                    clientSupervisorTaskSortName(Sort::planCompleted),
                    VexoDataTableNumericCell{.text = clientSupervisorTaskPlanPercentText(row)});
                built.cells.insert(
                    clientSupervisorTaskSortName(Sort::active),
                    VexoDataTableNumericCell{.text = QString::number(row.summary().agentsActive())});
                built.cells.insert(
                    clientSupervisorTaskSortName(Sort::paused),
                    VexoDataTableNumericCell{.text = QString::number(row.summary().agentsPaused())});
                built.cells.insert(clientSupervisorTaskSortName(Sort::offline),
                                   VexoDataTableNumericCell{.text = QString::number(row.agentsOffline())});
                return built;
            },
        .sortColumnKey = clientSupervisorTaskSortName(state.sort),
        .sortDirection =
            state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending,
        .sortCycle = VexoDataTableSortCycle::twoState,
        // The table's proposed direction is not used: the controller flips the sorted column.
        .onSort =
            [this](const QString &columnKey, VexoDataTableSortDirection) {
                if (const auto sort = clientSupervisorTaskSortOfName(columnKey)) controller_->setSort(*sort);
            },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .key = QStringLiteral("client-supervisor-tasks-table"),
    };
    if (!table_) {
        table_ = new VexoDataTable(std::move(props), area_);
        areaStack_->addWidget(table_);
    } else {
        table_->setProps(std::move(props));
    }
}

}  // namespace vexo
