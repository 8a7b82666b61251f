#include "client_supervisor/tasks/ui/client_supervisor_task_detail_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/tasks/client_supervisor_tasks_list.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "platform/async/scheduler.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

using Format = ClientSupervisorTaskAgentFileFormat;
using Sort = ClientSupervisorTaskAgentSort;
using Status = SupervisorAgentStatus;

constexpr int headerHeight = 34;
constexpr int ringSize = 24;
constexpr int buttonSize = 28;
constexpr int buttonRingSize = 14;
constexpr int statusStripWidth = 4;
constexpr int nameInset = 8;
constexpr int rowHeight = 34;
constexpr double percentWidth = 60;
constexpr double durationMinWidth = 112;
constexpr double durationMaxWidth = 120;

const QString rowKeyPrefix = QStringLiteral("client-supervisor-task-agent-");
const QString activityKeyPrefix = QStringLiteral("client-supervisor-task-agent-activity-");
const QString dash = QStringLiteral("—");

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

QColor statusColor(Status status, const VexoColorScheme &colors) {
    switch (status) {
        case Status::active:
            return colors.success;
        case Status::paused:
            return colors.warning;
        case Status::unspecified:
        case Status::offline:
        case Status::notInTask:
            return colors.textSecondary;
    }
    return colors.textSecondary;
}

// The 4 px strip at the start of the operator cell, in the colour of the agent's status.
class StatusStrip final : public QWidget {
public:
    explicit StatusStrip(Status status) : status_(status) { setFixedWidth(statusStripWidth); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), statusColor(status_, theme_.data().colorScheme()));
    }

private:
    Status status_;
    VexoThemeCache theme_{this};
};

// The operator cell takes the column's whole width and the row's height.
class OperatorCell final : public QWidget {
public:
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, rowHeight - 1}; }
    QSize minimumSizeHint() const override { return {0, rowHeight - 1}; }
};

std::vector<VexoDataTableColumn> columns() {
    using Align = VexoDataTableAlignment;
    return {
        {.key = clientSupervisorTaskAgentSortName(Sort::operatorName),
         .title = QStringLiteral("Операторы"),
         .flex = 3,
         .minWidth = 220,
         .padding = {0, 0, 0, 0},
         .sortable = true},
        {.key = clientSupervisorTaskAgentSortName(Sort::calls),
         .title = QStringLiteral("Вызовы"),
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 44,
         .maxWidth = 80,
         .sortable = true},
        // 72 to 80 pixels, as first drawn, broke the title over two lines: the column is as wide as
        // its title and the sort arrow.
        {.key = clientSupervisorTaskAgentSortName(Sort::duration),
         .title = QStringLiteral("Длительность"),
         .flex = 1,
         .minWidth = durationMinWidth,
         .maxWidth = durationMaxWidth,
         .sortable = true},
        {.key = clientSupervisorTaskAgentSortName(Sort::priority),
         .title = QStringLiteral("Приоритет"),
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 100,
         .sortable = true},
        // 34 pixels, as first drawn, cut "84.0" into two lines: the column is as wide as its widest
        // value and the sort arrow, as in the tasks list.
        {.key = clientSupervisorTaskAgentSortName(Sort::plan),
         .title = QStringLiteral("%"),
         .alignment = Align::end,
         .width = percentWidth,
         .sortable = true,
         .headerTooltip = QStringLiteral("План %")},
        {.key = clientSupervisorTaskAgentSortName(Sort::lastCall),
         .title = QStringLiteral("Последний вызов"),
         .flex = 2,
         .minWidth = 200,
         .sortable = true},
    };
}

QString activityText(const std::optional<bool> &active) {
    if (!active) return {};
    return *active ? QStringLiteral(" · задача активна") : QStringLiteral(" · задача неактивна");
}

}  // namespace

ClientSupervisorTaskDetailPage::ClientSupervisorTaskDetailPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    Q_ASSERT(props_.pageStateStore && props_.snapshotCache);
    controller_ = std::make_unique<ClientSupervisorTaskDetailController>(
        props_.dependencies, props_.onFailure, *props_.pageStateStore, props_.queueId, *props_.snapshotCache);
    vertical_.jumpTo(controller_->scrollOffset());

    background_ = new QWidget(this);
    background_->setObjectName(QStringLiteral("client-supervisor-task-detail-background"));
    background_->setAutoFillBackground(true);

    auto *header = new QWidget(background_);
    header->setObjectName(QStringLiteral("client-supervisor-task-detail-header"));
    header->setFixedHeight(headerHeight);
    breadcrumbs_ = new ClientSupervisorBreadcrumbBar({.onNavigate = props_.onNavigate}, header);
    edit_ = new VexoIconButton({.glyph = VexoIcon::settings,
                                .tooltip = QStringLiteral("Редактировать задачу"),
                                .size = buttonSize,
                                .key = QStringLiteral("client-supervisor-task-edit")},
                               header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(breadcrumbs_, 1);
    headerRow->addWidget(edit_);

    auto *body = new QWidget;
    exportXlsx_ = new VexoIconButton({.glyph = VexoIcon::download,
                                      .tooltip = QStringLiteral("Экспорт в Excel"),
                                      .size = buttonSize,
                                      .key = QStringLiteral("client-supervisor-task-export-xlsx")});
    exportCsv_ = new VexoIconButton({.glyph = VexoIcon::document,
                                     .tooltip = QStringLiteral("Экспорт в CSV"),
                                     .size = buttonSize,
                                     .key = QStringLiteral("client-supervisor-task-export-csv")});
    actionBar_ = new ClientSupervisorDetailActionBar(
        {.trailing = {exportXlsx_, exportCsv_}, .key = QStringLiteral("client-supervisor-task-action-bar")},
        body);
    exportErrorBar_ = new VexoInfoBar({.title = QStringLiteral("Не удалось сохранить список агентов"),
                                       .severity = VexoInfoBarSeverity::error,
                                       .onClose =
                                           [this] {
                                               exportError_.reset();
                                               render();
                                           },
                                       .key = QStringLiteral("client-supervisor-task-export-error")},
                                      body);
    warning_ = new VexoInfoBar({.title = QStringLiteral("Статистика не обновилась"),
                                .content = QStringLiteral("Показан последний сохранённый снимок."),
                                .severity = VexoInfoBarSeverity::warning,
                                .key = QStringLiteral("client-supervisor-task-warning")},
                               body);
    // The warning stays while the held rows are older than the server's: nothing to dismiss.
    warning_->closeButton()->hide();

    area_ = new QWidget(body);
    areaStack_ = new QStackedLayout(area_);
    ring_ = new QWidget(area_);
    auto *ringLayout = new QVBoxLayout(ring_);
    ringLayout->addWidget(
        new VexoProgressRing({.size = ringSize, .key = QStringLiteral("client-supervisor-task-loading")},
                             ring_),
        0, Qt::AlignCenter);
    failureView_ = new QWidget(area_);
    failureView_->setObjectName(QStringLiteral("client-supervisor-task-error"));
    failureText_ = textLabel(QStringLiteral("Не удалось загрузить задачу"),
                             QStringLiteral("client-supervisor-task-error-message"), failureView_);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    auto *retry = new VexoButton({.text = QStringLiteral("Повторить"),
                                  .onPressed = [this] { controller_->refresh().ignore(); },
                                  .variant = VexoButtonVariant::secondary,
                                  .key = QStringLiteral("client-supervisor-task-error-retry")},
                                 failureView_);
    auto *failureColumn = new QVBoxLayout(failureView_);
    failureColumn->addStretch(1);
    failureColumn->addWidget(failureText_, 0, Qt::AlignHCenter);
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch(1);
    empty_ = textLabel(QStringLiteral("В задаче нет агентов"), QStringLiteral("client-supervisor-task-empty"),
                       area_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    areaStack_->addWidget(ring_);
    areaStack_->addWidget(failureView_);
    areaStack_->addWidget(empty_);

    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(actionBar_);
    bodyColumn->addWidget(exportErrorBar_);
    bodyColumn->addWidget(warning_);
    bodyColumn->addWidget(area_, 1);
    auto *frame = new ClientSupervisorDetailFrame(
        {.child = body, .key = QStringLiteral("client-supervisor-task-detail-frame")}, background_);

    count_ = textLabel(QString(), QStringLiteral("client-supervisor-task-count"), nullptr);
    refreshBar_ = new VexoRefreshBar(
        {.leading = count_, .refreshTooltip = QStringLiteral("Обновить статистику задачи")}, background_);

    const VexoThemeData &theme = theme_.data();
    auto *column = new QVBoxLayout(background_);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(theme.spacing().xs);
    column->addWidget(frame, 1);
    column->addWidget(refreshBar_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background_);

    subscription_ =
        controller_->states().listen([this](const ClientSupervisorTaskDetailState &) { render(); });
    render();
    controller_->load().ignore();
}

ClientSupervisorTaskDetailPage::~ClientSupervisorTaskDetailPage() {
    subscription_.cancel().ignore();
    controller_->saveMemento(liveOffset());
    controller_->dispose();
    // The table lets go of the scroll controllers before they go.
    delete table_;
    table_ = nullptr;
}

double ClientSupervisorTaskDetailPage::liveOffset() const {
    return vertical_.isAttached() ? vertical_.offset() : controller_->scrollOffset();
}

bool ClientSupervisorTaskDetailPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

async::Future<void> ClientSupervisorTaskDetailPage::exportAgents(ClientSupervisorTaskAgentFileFormat format) {
    if (exportingFormat_) return async::Future<void>::completed();
    QList<ClientSupervisorTaskAgentExportRow> rows;
    const ClientSupervisorTaskDetailState &state = controller_->state();
    rows.reserve(state.rows.size());
    for (const ClientSupervisorTaskAgentRow &row : state.rows) {
        const SupervisorTaskAgent &agent = row.agent();
        rows.append({.name = row.name(),
                     .calls = agent.callSuccessful(),
                     .duration = agent.durationTotal(),
                     .priority = agent.priority(),
                     .percent = row.planPercent(),
                     .lastCall = agent.lastCall()});
    }
    exportingFormat_ = format;
    exportError_.reset();
    render();
    return runExport(format, buildClientSupervisorTaskAgentExportProjection(rows));
}

async::Future<void> ClientSupervisorTaskDetailPage::runExport(
    ClientSupervisorTaskAgentFileFormat format, ClientSupervisorTaskAgentExportProjection projection) {
    const auto alive = alive_.token();
    std::optional<QString> error;
    try {
        auto encoding = encodeClientSupervisorTaskAgentFile(format, std::move(projection));
        const ClientSupervisorTaskAgentGeneratedFile file = co_await encoding;
        // A page closed while the file was encoded opens no dialog.
        if (!alive) co_return;
        if (props_.fileGateway == nullptr) throw StateError(QStringLiteral("No file saver for the export."));
        // Whether a file was written is not announced; a cancelled dialog ends quietly.
        auto saving = props_.fileGateway->saveFile(clientSupervisorTaskAgentSaveRequest(file));
        co_await saving;
    } catch (const ClientSupervisorXlsxException &failure) {
        error = failure.message();
    } catch (const VexoLocalFileException &failure) {
        error = failure.message();
    } catch (...) {
        error = QStringLiteral("Не удалось сформировать или сохранить файл.");
    }
    if (!alive) co_return;
    if (error) exportError_ = error;
    exportingFormat_.reset();
    render();
}

VexoIconButton *ClientSupervisorTaskDetailPage::exportButton(ClientSupervisorTaskAgentFileFormat format) {
    return format == Format::xlsx ? exportXlsx_ : exportCsv_;
}

void ClientSupervisorTaskDetailPage::render() {
    const ClientSupervisorTaskDetailState &state = controller_->state();
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    QPalette palette = background_->palette();
    palette.setColor(QPalette::Window, theme.colorScheme().background);
    background_->setPalette(palette);
    styleLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
    styleLabel(failureText_, type.body.withColor(theme.colorScheme().textPrimary));
    styleLabel(count_, type.body.withColor(theme.colorScheme().textSecondary));

    breadcrumbs_->setProps(
        {.breadcrumbs = {{QStringLiteral("Задачи"),
                          ClientSupervisorRoute::root(clientSupervisorTasksSection).toApplicationRoute()},
                         {state.title,
                          ClientSupervisorRoute::taskDetail(controller_->queueId()).toApplicationRoute()}},
         .onNavigate = props_.onNavigate});
    VexoIconButton::Props edit = edit_->props();
    edit.onPressed = state.loading ? std::function<void()>() : props_.onEdit;
    edit_->setProps(std::move(edit));

    const bool busy = state.loading || state.refreshing;
    const bool canExport = !state.loading && !state.rows.isEmpty() && !exportingFormat_;
    for (const Format format : {Format::xlsx, Format::csv}) {
        VexoIconButton *button = exportButton(format);
        VexoIconButton::Props next = button->props();
        next.onPressed = canExport ? std::function<void()>([this, format] { exportAgents(format).ignore(); })
                                   : std::function<void()>();
        if (exportingFormat_ == format) {
            if (next.icon == nullptr) {
                next.icon = new VexoProgressRing(
                    {.size = buttonRingSize, .key = button->props().key + QStringLiteral("-progress")});
            }
        } else {
            next.icon = nullptr;
        }
        button->setProps(std::move(next));
    }
    ClientSupervisorDetailActionBar::Props bar = actionBar_->props();
    bar.busy = busy;
    actionBar_->setProps(std::move(bar));

    exportErrorBar_->setVisible(exportError_.has_value());
    if (exportError_) {
        VexoInfoBar::Props error = exportErrorBar_->props();
        error.content = *exportError_;
        exportErrorBar_->setProps(std::move(error));
    }
    warning_->setVisible(state.failure.has_value() && !state.rows.isEmpty());

    if (state.loading && state.rows.isEmpty()) {
        areaStack_->setCurrentWidget(ring_);
    } else if (state.failure && state.rows.isEmpty()) {
        areaStack_->setCurrentWidget(failureView_);
    } else if (state.rows.isEmpty()) {
        areaStack_->setCurrentWidget(empty_);
    } else {
        renderTable(state);
        areaStack_->setCurrentWidget(table_);
    }

    count_->setText(QStringLiteral("Агентов: ") + QString::number(state.rows.size()) +
                    activityText(state.active));
    refreshBar_->setProps({.lastRefreshedAt = state.updatedAt,
                           .onRefresh = [this] { controller_->refresh().ignore(); },
                           .refreshing = busy,
                           .leading = count_,
                           .refreshTooltip = QStringLiteral("Обновить статистику задачи")});
}

void ClientSupervisorTaskDetailPage::renderTable(const ClientSupervisorTaskDetailState &state) {
    const bool sorted = state.sort != Sort::defaultOrder;
    const auto direction =
        state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending;
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = static_cast<int>(state.rows.size()),
        .rowBuilder =
            [rows = state.rows, queueId = controller_->queueId(), title = state.title](int index) {
                const ClientSupervisorTaskAgentRow &row = rows[index];
                const SupervisorTaskAgent &agent = row.agent();
                const QString statusText = clientSupervisorTaskAgentStatusText(agent.status());
                VexoDataTableRow built{.key = rowKeyPrefix + agent.userId(),
                                       .semanticLabel = row.name() + QStringLiteral(". ") + statusText};
                built.cells.insert(clientSupervisorTaskAgentSortName(Sort::operatorName),
                                   VexoDataTableWidgetCell{[status = agent.status(), userId = agent.userId(),
                                                            name = row.name(), statusText, queueId, title] {
                                       auto *cell = new OperatorCell;
                                       auto *line = new QHBoxLayout(cell);
                                       line->setContentsMargins(0, 0, 0, 0);
                                       line->setSpacing(0);
                                       auto *strip = new StatusStrip(status);
                                       strip->setObjectName(activityKeyPrefix + userId);
                                       strip->setToolTip(statusText);
                                       line->addWidget(strip);
                                       auto *padded = new QWidget;
                                       auto *inner = new QHBoxLayout(padded);
                                       inner->setContentsMargins(nameInset, 0, nameInset, 0);
                                       auto *nameCell =
                                           new VexoDataTableTextCell({.text = name, .maxLines = 1});
                                       inner->addWidget(new ClientSupervisorCallHistoryV2Entry(
                                           [queueId, title, userId, name] {
                                               return std::make_shared<const CallHistoryV2AgentContext>(
                                                   async::Scheduler::current().now().toLocal(),
                                                   CallHistoryV2Origin::task, queueId, title, userId, name);
                                           },
                                           nameCell));
                                       line->addWidget(padded, 1);
                                       return static_cast<QWidget *>(cell);
                                   }});
                built.cells.insert(clientSupervisorTaskAgentSortName(Sort::calls),
                                   VexoDataTableNumericCell{.text = QString::number(agent.callSuccessful())});
                built.cells.insert(clientSupervisorTaskAgentSortName(Sort::duration),
                                   VexoDataTableTextCell::Props{
                                       .text = clientSupervisorTaskAgentDurationText(agent.durationTotal()),
                                       .monospace = true,
                                       .maxLines = 1});
                built.cells.insert(clientSupervisorTaskAgentSortName(Sort::priority),
                                   VexoDataTableNumericCell{.text = QString::number(agent.priority())});
                built.cells.insert(
                    clientSupervisorTaskAgentSortName(Sort::plan),
                    VexoDataTableNumericCell{.text = clientSupervisorAgentPercentText(row.planPercent())});
                built.cells.insert(
                    clientSupervisorTaskAgentSortName(Sort::lastCall),
                    VexoDataTableTextCell::Props{
                        .text = agent.lastCall() ? clientSupervisorTaskAgentLastCallText(*agent.lastCall())
                                                 : dash,
                        .maxLines = 1});
                return built;
            },
        .rowHeight = rowHeight,
        .sortColumnKey = sorted ? std::optional(clientSupervisorTaskAgentSortName(state.sort)) : std::nullopt,
        .sortDirection = sorted ? std::optional(direction) : std::nullopt,
        .sortCycle = VexoDataTableSortCycle::threeState,
        .onSort =
            [this](const QString &columnKey, VexoDataTableSortDirection proposed) {
                if (const auto sort = clientSupervisorTaskAgentSortOfName(columnKey))
                    controller_->setSort(*sort, proposed == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearSort(); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .key = QStringLiteral("client-supervisor-task-agents"),
    };
    if (!table_) {
        table_ = new VexoDataTable(std::move(props), area_);
        areaStack_->addWidget(table_);
    } else {
        table_->setProps(std::move(props));
    }
}

}  // namespace vexo
