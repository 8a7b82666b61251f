#include "client_supervisor/group_numbers/ui/client_supervisor_group_number_detail_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/group_numbers/client_supervisor_group_numbers_list.h"
#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_views.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/outbound_campaigns/files/client_supervisor_outbound_file_limits.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "platform/async/scheduler.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

using Availability = ClientSupervisorGroupNumberAvailability;
using Format = GroupNumberAgentExportFormat;

namespace {

const QString exportDialogTitle = QStringLiteral("Экспорт агентов группового номера");
const QString exportFailedText = QStringLiteral("Не удалось сформировать или сохранить файл.");

QWidget *centred(QWidget *child, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

// A warning bar whose content is its text and "Повторить".
VexoInfoBar *warningBar(const QString &title, const QString &key, QLabel **text,
                        std::function<void()> onRetry, QWidget *parent) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    *text = groupNumbersTextLabel(QString(), key + QStringLiteral("-message"), content);
    (*text)->setWordWrap(true);
    row->addWidget(*text, 1);
    row->addWidget(new VexoButton({.text = QStringLiteral("Повторить"),
                                   .onPressed = std::move(onRetry),
                                   .variant = VexoButtonVariant::ghost,
                                   .compact = true,
                                   .key = key + QStringLiteral("-retry")},
                                  content));
    return new VexoInfoBar(
        {.title = title, .contentWidget = content, .severity = VexoInfoBarSeverity::warning, .key = key},
        parent);
}

ClientSupervisorOutboundAgentExportRow exportRowOf(const ClientSupervisorGroupNumberAgentRow &row) {
    const SupervisorCampaignAgent &agent = row.agent();
    return {.displayName = row.name(),
            .callsSuccessful = agent.callsSuccessful(),
            .callsCanceled = agent.callsCanceled(),
            .callsShort = agent.callsShort(),
            .callsUnsuccessful = agent.callsUnsuccessful(),
            .callsTransferCompleted = agent.callsTransferCompleted(),
            .callsTransferAccepted = agent.callsTransferAccepted(),
            .durationTotal = agent.durationTotal(),
            .durationP90 = agent.durationP90(),
            .waitingMedian = agent.waitingMedian(),
            .percent = row.successfulPercent()};
}

}  // namespace

// The export's steps, each checking that the page is still shown after a wait.
struct GroupNumberAgentExport {
    static async::Future<void> run(QPointer<ClientSupervisorGroupNumberDetailPage> page, Format format,
                                   QList<ClientSupervisorGroupNumberAgentRow> rows, QString title,
                                   std::function<VexoLocalFileSaver &()> saver) {
        std::optional<QString> error;
        try {
            auto preparing = prepareCampaignAgentExportProjection(std::move(rows), exportRowOf);
            const ClientSupervisorOutboundAgentExportProjection projection = co_await std::move(preparing);
            if (!page) co_return;
            auto building = format == Format::csv
                                ? createClientSupervisorOutboundAgentsCsvSaveRequest(
                                      projection, exportDialogTitle, title + QStringLiteral("_agents.csv"))
                                : createClientSupervisorOutboundAgentsXlsxSaveRequest(
                                      projection, exportDialogTitle, title + QStringLiteral("_agents.xlsx"));
            VexoLocalFileSaveRequest request = co_await std::move(building);
            if (page && saver) {
                // A cancelled dialog ends the export without a message.
                auto saving = saver().saveFile(std::move(request));
                co_await std::move(saving);
            }
        } catch (const ClientSupervisorOutboundFileException &failure) {
            error = failure.message();
        } catch (const VexoLocalFileException &failure) {
            error = failure.message();
        } catch (...) {
            error = exportFailedText;
        }
        if (page) page->finishExport(std::move(error));
    }
};

ClientSupervisorGroupNumberDetailPage::ClientSupervisorGroupNumberDetailPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    Q_ASSERT(props_.store && props_.cache);
    controller_ = std::make_unique<ClientSupervisorGroupNumberDetailController>(
        props_.dependencies, props_.onFailure, *props_.store, props_.queueId, *props_.cache);
    setObjectName(QStringLiteral("client-supervisor-group-number-detail-background"));
    vertical_.jumpTo(controller_->verticalOffset());
    horizontal_.jumpTo(controller_->horizontalOffset());
    const auto refresh = [this] { controller_->refresh().ignore(); };

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("client-supervisor-group-number-detail-header"));
    header->setFixedHeight(style_.headerHeight);
    breadcrumbs_ = new ClientSupervisorBreadcrumbBar({}, header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(breadcrumbs_, 1);

    // The action bar: the task link on the left, the two exports on the right.
    taskLinkCursor_ = new QWidget;
    taskLinkCursor_->setObjectName(QStringLiteral("client-supervisor-group-number-task-link-cursor"));
    taskLinkCursor_->setMaximumWidth(style_.taskLinkMaxWidth);
    taskLink_ = new ClientSupervisorDetailTaskLink(
        {.key = QStringLiteral("client-supervisor-group-number-task-link")}, taskLinkCursor_);
    auto *cursorRow = new QHBoxLayout(taskLinkCursor_);
    cursorRow->setContentsMargins(0, 0, 0, 0);
    cursorRow->addWidget(taskLink_);
    exportXlsx_ = new VexoIconButton({.glyph = VexoIcon::chart,
                                      .iconSize = style_.exportIconSize,
                                      .tooltip = QStringLiteral("Экспорт агентов в Excel"),
                                      .size = style_.exportButtonSize,
                                      .key = QStringLiteral("client-supervisor-group-number-export-xlsx")});
    exportCsv_ = new VexoIconButton({.glyph = VexoIcon::document,
                                     .iconSize = style_.exportIconSize,
                                     .tooltip = QStringLiteral("Экспорт агентов в CSV"),
                                     .size = style_.exportButtonSize,
                                     .key = QStringLiteral("client-supervisor-group-number-export-csv")});
    actions_ = new ClientSupervisorDetailActionBar(
        {.leading = {taskLinkCursor_},
         .trailing = {exportXlsx_, exportCsv_},
         .key = QStringLiteral("client-supervisor-group-number-actions")});

    auto *frameBody = new QWidget;
    auto *frameColumn = new QVBoxLayout(frameBody);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    frameColumn->addWidget(actions_);

    exportErrorBar_ = new VexoInfoBar({.title = QStringLiteral("Не удалось сохранить список агентов"),
                                       .severity = VexoInfoBarSeverity::error,
                                       .key = QStringLiteral("client-supervisor-group-number-export-error")},
                                      frameBody);
    groupsWarning_ = warningBar(QStringLiteral("Сводная статистика не обновилась"),
                                QStringLiteral("client-supervisor-group-number-groups-warning"),
                                &groupsWarningText_, refresh, frameBody);
    QLabel *agentsWarningText = nullptr;
    agentsWarning_ = warningBar(QStringLiteral("Статистика агентов не обновилась"),
                                QStringLiteral("client-supervisor-group-number-agents-warning"),
                                &agentsWarningText, refresh, frameBody);
    agentsWarningText->setText(QStringLiteral("Показан последний сохранённый снимок."));
    frameColumn->addWidget(exportErrorBar_);
    frameColumn->addWidget(groupsWarning_);
    frameColumn->addWidget(agentsWarning_);

    body_ = new QWidget(frameBody);
    bodyStack_ = new QStackedLayout(body_);

    unavailable_ = new QWidget(body_);
    unavailable_->setObjectName(QStringLiteral("client-supervisor-group-number-unavailable"));
    unavailableIcon_ = new QLabel(unavailable_);
    unavailableIcon_->setAlignment(Qt::AlignCenter);
    unavailableHeading_ = groupNumbersTextLabel(
        QStringLiteral("Групповой номер недоступен"),
        QStringLiteral("client-supervisor-group-number-unavailable-title"), unavailable_);
    unavailableText_ = groupNumbersTextLabel(
        QStringLiteral("Групповой номер не найден или больше недоступен."),
        QStringLiteral("client-supervisor-group-number-unavailable-message"), unavailable_);
    unavailableText_->setWordWrap(true);
    unavailableText_->setAlignment(Qt::AlignCenter);
    auto *backToList = new VexoButton(
        {.text = QStringLiteral("К списку"),
         .onPressed =
             [this] {
                 navigate(
                     ClientSupervisorRoute::root(clientSupervisorGroupNumbersSection).toApplicationRoute());
             },
         .variant = VexoButtonVariant::secondary,
         .key = QStringLiteral("client-supervisor-group-number-back-to-list")},
        unavailable_);
    retry_ = new VexoButton({.text = QStringLiteral("Повторить"),
                             .onPressed = refresh,
                             .key = QStringLiteral("client-supervisor-group-number-retry")},
                            unavailable_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(backToList);
    buttons->addWidget(retry_);
    auto *unavailableColumn = new QVBoxLayout(unavailable_);
    unavailableColumn->addStretch(1);
    unavailableColumn->addWidget(unavailableIcon_, 0, Qt::AlignHCenter);
    unavailableColumn->addWidget(unavailableHeading_, 0, Qt::AlignHCenter);
    unavailableColumn->addWidget(unavailableText_, 0, Qt::AlignHCenter);
    unavailableColumn->addLayout(buttons);
    buttons->setAlignment(Qt::AlignHCenter);
    unavailableColumn->addStretch(1);

    ring_ = centred(new VexoProgressRing({.size = style_.ringSize,
                                          .key = QStringLiteral("client-supervisor-group-number-loading")}),
                    body_);
    agentsError_ = new GroupNumbersErrorState(
        {.message = QStringLiteral("Не удалось загрузить агентов группового номера"),
         .key = QStringLiteral("client-supervisor-group-number-agents-error"),
         .onRetry = refresh},
        body_);
    empty_ = groupNumbersTextLabel(QStringLiteral("В групповом номере нет агентов"),
                                   QStringLiteral("client-supervisor-group-number-agents-empty"), body_);
    empty_->setAlignment(Qt::AlignCenter);
    bodyStack_->addWidget(unavailable_);
    bodyStack_->addWidget(ring_);
    bodyStack_->addWidget(agentsError_);
    bodyStack_->addWidget(empty_);
    frameColumn->addWidget(body_, 1);

    auto *frame = new ClientSupervisorDetailFrame(
        {.child = frameBody, .key = QStringLiteral("client-supervisor-group-number-detail-frame")}, this);

    // The counters beside the refresh button.
    auto *counters = new QWidget;
    auto *countersRow = new QHBoxLayout(counters);
    countersRow->setContentsMargins(0, 0, 0, 0);
    agentsIcon_ = new QLabel;
    callsIcon_ = new QLabel;
    agentsIndicator_ =
        new VexoSegmentedIndicator({.title = QStringLiteral("Агенты"), .icon = agentsIcon_}, counters);
    agentsIndicator_->setObjectName(QStringLiteral("client-supervisor-group-number-agents-indicator"));
    callsIndicator_ =
        new VexoSegmentedIndicator({.title = QStringLiteral("Вызовы"), .icon = callsIcon_}, counters);
    callsIndicator_->setObjectName(QStringLiteral("client-supervisor-group-number-calls-indicator"));
    countersRow->addWidget(agentsIndicator_, 1);
    countersRow->addWidget(callsIndicator_, 1);
    refreshBar_ = new VexoRefreshBar({.leading = counters}, this);

    const VexoThemeData &theme = theme_.data();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    column->setSpacing(theme.spacing().xs);
    column->addWidget(header);
    column->addWidget(frame, 1);
    column->addWidget(refreshBar_);

    subscription_ =
        controller_->states().listen([this](const ClientSupervisorGroupNumberDetailState &) { render(); });
    render();
    controller_->load().ignore();
}

ClientSupervisorGroupNumberDetailPage::~ClientSupervisorGroupNumberDetailPage() {
    subscription_.cancel().ignore();
    saveOffsets();
    controller_->dispose();
    // The table lets go of the scroll controllers before they go.
    delete table_;
    table_ = nullptr;
}

void ClientSupervisorGroupNumberDetailPage::navigate(const ClientApplicationRoute &route) {
    saveOffsets();
    if (props_.onNavigate) props_.onNavigate(route);
}

void ClientSupervisorGroupNumberDetailPage::saveOffsets() {
    // A table not on screen has no position of its own: the remembered one stays.
    const bool shown = table_ != nullptr && bodyStack_->currentWidget() == table_;
    controller_->saveMemento(
        shown && vertical_.isAttached() ? vertical_.offset() : controller_->verticalOffset(),
        shown && horizontal_.isAttached() ? horizontal_.offset() : controller_->horizontalOffset());
}

bool ClientSupervisorGroupNumberDetailPage::exportAllowed() const {
    const auto &state = controller_->state();
    return !state.rows.isEmpty() && !exportingFormat_ && state.availability != Availability::unavailable;
}

void ClientSupervisorGroupNumberDetailPage::exportAgents(GroupNumberAgentExportFormat format) {
    if (!exportAllowed()) return;
    exportingFormat_ = format;
    exportError_.reset();
    render();
    const auto &state = controller_->state();
    GroupNumberAgentExport::run(QPointer(this), format, state.rows, state.title, props_.localFiles).ignore();
}

void ClientSupervisorGroupNumberDetailPage::finishExport(std::optional<QString> error) {
    if (error) exportError_ = std::move(error);
    exportingFormat_.reset();
    render();
}

bool ClientSupervisorGroupNumberDetailPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientSupervisorGroupNumberDetailPage::render() {
    const ClientSupervisorGroupNumberDetailState &state = controller_->state();
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    const bool busy = state.loading || state.refreshing;

    breadcrumbs_->setProps(
        {.breadcrumbs =
             {{QStringLiteral("Групповые номера"),
               ClientSupervisorRoute::root(clientSupervisorGroupNumbersSection).toApplicationRoute()},
              {state.title,
               ClientSupervisorRoute::groupNumberDetail(controller_->queueId()).toApplicationRoute()}},
         .onNavigate = [this](const ClientApplicationRoute &route) { navigate(route); }});

    renderActions(state);

    exportErrorBar_->setVisible(exportError_.has_value());
    if (exportError_) {
        exportErrorBar_->setProps({.title = QStringLiteral("Не удалось сохранить список агентов"),
                                   .content = *exportError_,
                                   .severity = VexoInfoBarSeverity::error,
                                   .onClose =
                                       [this] {
                                           exportError_.reset();
                                           render();
                                       },
                                   .key = QStringLiteral("client-supervisor-group-number-export-error")});
    }
    groupsWarning_->setVisible(state.groupsFailure.has_value());
    groupsWarningText_->setText(
        state.hasAgentsSnapshot ? QStringLiteral("Список агентов загружен независимо от сводных показателей.")
                                : QStringLiteral("Показаны доступные сохранённые данные."));
    agentsWarning_->setVisible(state.agentsFailure.has_value() && state.hasAgentsSnapshot);

    // The body: the first case that holds.
    if (state.availability == Availability::unavailable) {
        unavailableIcon_->setPixmap(
            VexoIcon::pixmap(VexoIcon::groupNumbers, 32, colors.textSecondary, devicePixelRatioF()));
        styleGroupNumbersLabel(unavailableHeading_, type.subtitle.withColor(colors.textPrimary));
        styleGroupNumbersLabel(unavailableText_, type.body.withColor(colors.textSecondary));
        VexoButton::Props retry{
            .onPressed = busy ? std::function<void()>() : [this] { controller_->refresh().ignore(); },
            .key = QStringLiteral("client-supervisor-group-number-retry")};
        if (busy) {
            retry.content =
                retry_->props().content != nullptr
                    ? retry_->props().content
                    : new VexoProgressRing({.size = style_.smallRingSize, .color = colors.onAccent});
        } else {
            retry.text = QStringLiteral("Повторить");
        }
        retry_->setProps(std::move(retry));
        retry_->setEnabled(!busy);
        bodyStack_->setCurrentWidget(unavailable_);
    } else if (state.loading && !state.hasAgentsSnapshot) {
        bodyStack_->setCurrentWidget(ring_);
    } else if (state.agentsFailure && !state.hasAgentsSnapshot) {
        bodyStack_->setCurrentWidget(agentsError_);
    } else if (state.hasAgentsSnapshot && !state.rows.isEmpty()) {
        renderTable(state);
        bodyStack_->setCurrentWidget(table_);
    } else if (state.hasAgentsSnapshot) {
        styleGroupNumbersLabel(empty_, type.body.withColor(colors.textSecondary));
        bodyStack_->setCurrentWidget(empty_);
    } else {
        bodyStack_->setCurrentWidget(ring_);
    }

    renderCounters(state);
    refreshBar_->setProps({.lastRefreshedAt = state.updatedAt,
                           .onRefresh = [this] { controller_->refresh().ignore(); },
                           .refreshing = busy,
                           .leading = refreshBar_->props().leading,
                           .refreshTooltip = QStringLiteral("Обновить данные группового номера")});
}

void ClientSupervisorGroupNumberDetailPage::renderActions(
    const ClientSupervisorGroupNumberDetailState &state) {
    const bool enabled = state.taskLinkEnabled;
    taskLink_->setProps(
        {.label = state.taskTitle,
         .onPressed = enabled ? std::function<void()>([this] {
             navigate(ClientSupervisorRoute::taskDetail(controller_->queueId()).toApplicationRoute());
         })
                              : std::function<void()>(),
         .key = QStringLiteral("client-supervisor-group-number-task-link")});
    taskLink_->setToolTip(enabled ? QStringLiteral("Открыть задачу ") + state.taskTitle
                                  : QStringLiteral("Связанная задача недоступна в справочнике"));
    taskLinkCursor_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    taskLink_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

    const bool allowed = exportAllowed();
    const QColor ringColor = theme_.data().colorScheme().accent;
    const auto exportButton = [&](VexoIconButton *button, Format format) {
        VexoIconButton::Props props = button->props();
        const bool running = exportingFormat_ == format;
        if (running && props.icon == nullptr) {
            props.icon = new VexoProgressRing({.size = style_.smallRingSize, .color = ringColor});
        } else if (!running) {
            props.icon = nullptr;
        }
        props.onPressed = allowed ? std::function<void()>([this, format] { exportAgents(format); })
                                  : std::function<void()>();
        button->setProps(std::move(props));
    };
    exportButton(exportXlsx_, Format::xlsx);
    exportButton(exportCsv_, Format::csv);
    actions_->setProps({.leading = actions_->props().leading,
                        .trailing = actions_->props().trailing,
                        .busy = state.loading || state.refreshing || exportingFormat_.has_value(),
                        .key = QStringLiteral("client-supervisor-group-number-actions")});
}

void ClientSupervisorGroupNumberDetailPage::renderTable(const ClientSupervisorGroupNumberDetailState &state) {
    const QString queueId = controller_->queueId();
    const QString title = state.title;
    std::vector<ClientSupervisorGroupNumberAgentRow> rows(state.rows.begin(), state.rows.end());
    AgentsTable::Props props{
        .agents = std::move(rows),
        .statistics = [](const ClientSupervisorGroupNumberAgentRow &row) { return row.agent(); },
        .name = [](const ClientSupervisorGroupNumberAgentRow &row) { return row.name(); },
        .statusLabel = [](const ClientSupervisorGroupNumberAgentRow &row) { return row.statusLabel(); },
        .percent = [](const ClientSupervisorGroupNumberAgentRow &row) { return row.successfulPercent(); },
        .sortColumn = clientSupervisorGroupNumberAgentSortColumn(state.sort),
        .sortDirection =
            state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending,
        .onSort =
            [this](const QString &columnKey, VexoDataTableSortDirection direction) {
                if (const auto sort = clientSupervisorGroupNumberAgentSortOfColumn(columnKey))
                    controller_->setSort(*sort, direction == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearSort(); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .rowKeyPrefix = QStringLiteral("client-supervisor-group-number-agent-"),
        .statusKeyPrefix = QStringLiteral("client-supervisor-group-number-agent-status-"),
        .wrapNameCell =
            [queueId, title](QWidget *parent, const ClientSupervisorGroupNumberAgentRow &row,
                             QWidget *nameCell) {
                const QString userId = row.agent().userId();
                const QString name = row.name();
                return new ClientSupervisorCallHistoryV2Entry(
                    [queueId, title, userId, name] {
                        return std::make_shared<const CallHistoryV2AgentContext>(
                            async::Scheduler::current().now(), CallHistoryV2Origin::groupNumber, queueId,
                            title, userId, name);
                    },
                    nameCell, parent);
            },
        .key = QStringLiteral("client-supervisor-group-number-agents-table"),
    };
    if (!table_) {
        table_ = new AgentsTable(std::move(props), body_);
        bodyStack_->addWidget(table_);
    } else {
        table_->setProps(std::move(props));
    }
}

void ClientSupervisorGroupNumberDetailPage::renderCounters(
    const ClientSupervisorGroupNumberDetailState &state) {
    const VexoThemeData &theme = theme_.data();
    const QColor iconColor = theme.colorScheme().textSecondary;
    agentsIcon_->setPixmap(
        VexoIcon::pixmap(VexoIcon::person, style_.indicatorIconSize, iconColor, devicePixelRatioF()));
    callsIcon_->setPixmap(
        VexoIcon::pixmap(VexoIcon::call, style_.indicatorIconSize, iconColor, devicePixelRatioF()));
    const auto shown = [](int value) { return std::max(value, 0); };
    const auto &summary = state.summary;
    const auto &breakdown = state.breakdown;
    agentsIndicator_->setProps(
        {.title = QStringLiteral("Агенты"),
         .segments = {{QStringLiteral("Активны"), shown(summary ? summary->agentsActive() : breakdown.active),
                       style_.active},
                      {QStringLiteral("На паузе"),
                       shown(summary ? summary->agentsPaused() : breakdown.paused), style_.paused},
                      {QStringLiteral("Отсутствуют"),
                       shown(summary ? summary->agentsAbsent() : breakdown.absent), style_.absent}},
         .icon = agentsIcon_,
         .maxWidth = style_.indicatorMaxWidth,
         .emptyText = QStringLiteral("Нет данных")});
    callsIndicator_->setProps(
        {.title = QStringLiteral("Вызовы"),
         .segments = {{QStringLiteral("Принято"), shown(summary ? summary->callsReceived() : 0),
                       style_.received},
                      {QStringLiteral("Переведено"), shown(summary ? summary->callsTransferred() : 0),
                       style_.transferred},
                      {QStringLiteral("Потеряно"), shown(summary ? summary->callsLost() : 0), style_.lost}},
         .icon = callsIcon_,
         .maxWidth = style_.indicatorMaxWidth,
         .emptyText = QStringLiteral("Нет данных")});
}

}  // namespace vexo
