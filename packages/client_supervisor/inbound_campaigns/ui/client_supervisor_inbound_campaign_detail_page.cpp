#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_detail_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

using Availability = ClientSupervisorInboundCampaignAvailability;
using Format = ClientSupervisorInboundAgentExportFormat;
using Row = ClientSupervisorInboundAgentRow;
using AgentsTable = ClientSupervisorCampaignAgentsTable<Row>;

const QString sectionId = u"inbound-campaigns"_s;

// A warning bar: the explanation and a "Повторить" link beside it.
QWidget *warningBar(const QString &title, const QString &text, const QString &key,
                    std::function<void()> retry, int textSize, QWidget *parent) {
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto *explanation = new ClientSupervisorTextBlock({.text = text, .size = textSize});
    explanation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->addWidget(explanation, 1);
    line->addWidget(new VexoButton({.text = u"Повторить"_s,
                                    .onPressed = std::move(retry),
                                    .variant = VexoButtonVariant::ghost,
                                    .compact = true,
                                    .key = key + u"-retry"_s}));
    return new VexoInfoBar(
        {.title = title, .contentWidget = content, .severity = VexoInfoBarSeverity::warning, .key = key},
        parent);
}

QWidget *centred(QWidget *content) {
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return holder;
}

ClientSupervisorOutboundAgentExportRow exportRowOf(const Row &row) {
    const SupervisorCampaignAgent &agent = row.agent();
    return {.displayName = row.displayName(),
            .callsSuccessful = agent.callsSuccessful(),
            .callsCanceled = agent.callsCanceled(),
            .callsShort = agent.callsShort(),
            .callsUnsuccessful = agent.callsUnsuccessful(),
            .callsTransferCompleted = agent.callsTransferCompleted(),
            .callsTransferAccepted = agent.callsTransferAccepted(),
            .durationTotal = agent.durationTotal(),
            .durationP90 = agent.durationP90(),
            .waitingMedian = agent.waitingMedian(),
            .percent = row.successPercent()};
}

}  // namespace

std::vector<VexoSegmentedIndicatorSegment> ClientSupervisorInboundCampaignDetailPage::agentSegments(
    const ClientSupervisorInboundCampaignDetailState &state) {
    using Colors = ClientSupervisorInboundIndicatorColors;
    if (state.hasCampaignSummary) {
        const int absent = std::clamp(state.agentsTotal - state.agentsActive - state.agentsPaused, 0,
                                      std::max(0, state.agentsTotal));
        return {{u"Активны"_s, state.agentsActive, Colors::agentsActive},
                {u"На паузе"_s, state.agentsPaused, Colors::agentsPaused},
                {u"Выполнили план"_s, state.agentsPlanCompleted, Colors::agentsPlanCompleted},
                {u"Отсутствуют"_s, absent, Colors::agentsAbsent}};
    }
    return {{u"Активны"_s, state.breakdown.active, Colors::agentsActive},
            {u"На паузе"_s, state.breakdown.paused, Colors::agentsPaused},
            {u"Выполнили план"_s, 0, Colors::agentsPlanCompleted},
            {u"Отсутствуют"_s, state.breakdown.absent, Colors::agentsAbsent}};
}

std::vector<VexoSegmentedIndicatorSegment> ClientSupervisorInboundCampaignDetailPage::callSegments(
    const ClientSupervisorInboundCampaignDetailState &state) {
    using Colors = ClientSupervisorInboundIndicatorColors;
    // The received calls, as the campaign list counts them; the successful ones only weigh agents.
    return {{u"Успешные"_s, state.hasCampaignSummary ? state.callsReceived : 0, Colors::callsSuccessful},
            {u"Неудачные"_s, state.hasCampaignSummary ? state.callsLost : 0, Colors::callsLost}};
}

ClientSupervisorInboundCampaignDetailPage::ClientSupervisorInboundCampaignDetailPage(Props props,
                                                                                     QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(backgroundKey);
    setAutoFillBackground(false);
    controller_ = std::make_unique<ClientSupervisorInboundCampaignDetailController>(
        props_.campaignId, props_.dependencies,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        },
        *props_.pageState, *props_.snapshotCache);
    vertical_.jumpTo(controller_->scrollOffset());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(headerKey);
    header->setFixedHeight(style_.headerHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(style_.headerGap);
    breadcrumbs_ = new ClientSupervisorBreadcrumbBar(
        {.onNavigate = [this](const ClientApplicationRoute &route) { navigate(route); }}, header);
    headerRow->addWidget(breadcrumbs_, 1);
    edit_ = new VexoIconButton({.glyph = VexoIcon::settings,
                                .iconSize = style_.editIconSize,
                                .tooltip = u"Редактировать кампанию"_s,
                                .size = style_.editButtonSize,
                                .key = editKey},
                               header);
    headerRow->addWidget(edit_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto *inside = new QWidget;
    auto *insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    insideColumn->setSpacing(0);
    exportXlsx_ = new VexoIconButton({.glyph = VexoIcon::document,
                                      .iconSize = style_.exportIconSize,
                                      .tooltip = u"Экспорт агентов в Excel"_s,
                                      .size = style_.exportButtonSize,
                                      .key = exportXlsxKey});
    exportCsv_ = new VexoIconButton({.glyph = VexoIcon::download,
                                     .iconSize = style_.exportIconSize,
                                     .tooltip = u"Экспорт агентов в CSV"_s,
                                     .size = style_.exportButtonSize,
                                     .key = exportCsvKey});
    actions_ =
        new ClientSupervisorDetailActionBar({.trailing = {exportXlsx_, exportCsv_}, .key = actionsKey});
    insideColumn->addWidget(actions_);

    auto *bars = new QWidget;
    auto *barsColumn = new QVBoxLayout(bars);
    barsColumn->setContentsMargins(style_.sectionGap, 0, style_.sectionGap, 0);
    barsColumn->setSpacing(style_.sectionGap);
    exportErrorBar_ = new VexoInfoBar({.title = u"Не удалось сохранить список агентов"_s,
                                       .severity = VexoInfoBarSeverity::error,
                                       .onClose =
                                           [this] {
                                               exportError_.reset();
                                               render();
                                           },
                                       .key = exportErrorKey},
                                      bars);
    barsColumn->addWidget(exportErrorBar_);
    staleAgents_ = warningBar(
        u"Статистика не обновилась"_s, u"Показан последний сохранённый снимок."_s, staleAgentsKey,
        [this] { controller_->refresh().ignore(); }, style_.textSize, bars);
    barsColumn->addWidget(staleAgents_);
    staleSummary_ = warningBar(
        u"Сводная статистика не обновилась"_s,
        u"Список агентов загружен независимо от сводных показателей."_s, staleSummaryKey,
        [this] { controller_->refresh().ignore(); }, style_.textSize, bars);
    barsColumn->addWidget(staleSummary_);
    insideColumn->addWidget(bars);

    body_ = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    insideColumn->addWidget(body_, 1);

    auto *frame = new ClientSupervisorDetailFrame({.child = inside, .key = frameKey}, this);
    column->addWidget(frame, 1);

    auto *indicators = new QWidget;
    auto *indicatorRow = new QHBoxLayout(indicators);
    indicatorRow->setContentsMargins(0, 0, 0, 0);
    indicatorRow->setSpacing(style_.indicatorGap);
    agentsIndicator_ = new VexoSegmentedIndicator(
        {.title = u"Агенты"_s,
         .icon = new VexoGlyph({.glyph = VexoIcon::person, .size = style_.indicatorIconSize}),
         .maxWidth = style_.indicatorMaxWidth});
    agentsIndicator_->setObjectName(agentsIndicatorKey);
    callsIndicator_ = new VexoSegmentedIndicator(
        {.title = u"Вызовы"_s,
         .icon = new VexoGlyph({.glyph = VexoIcon::call, .size = style_.indicatorIconSize}),
         .maxWidth = style_.indicatorMaxWidth});
    callsIndicator_->setObjectName(callsIndicatorKey);
    indicatorRow->addWidget(agentsIndicator_, 1);
    indicatorRow->addWidget(callsIndicator_, 1);
    refreshBar_ = new VexoRefreshBar({.leading = indicators}, this);
    column->addWidget(refreshBar_);

    controller_->states().listen(lifetime_,
                                 [this](const ClientSupervisorInboundCampaignDetailState &) { render(); });
    render();
    controller_->start().ignore();
}

ClientSupervisorInboundCampaignDetailPage::~ClientSupervisorInboundCampaignDetailPage() {
    lifetime_.end();
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    delete bodyContent_;
    bodyContent_ = nullptr;
    controller_->dispose();
}

void ClientSupervisorInboundCampaignDetailPage::render() {
    const ClientSupervisorInboundCampaignDetailState &state = controller_->state();
    const bool available = state.campaignAvailability == Availability::available;

    breadcrumbs_->setProps(
        {.breadcrumbs =
             {{u"Входящие кампании"_s, ClientSupervisorRoute::root(sectionId).toApplicationRoute()},
              {state.title,
               ClientSupervisorRoute::inboundCampaignDetail(controller_->inboundId()).toApplicationRoute()}},
         .onNavigate = [this](const ClientApplicationRoute &route) { navigate(route); }});
    VexoIconButton::Props edit = edit_->props();
    edit.onPressed = available && !state.loading ? std::function<void()>([this] {
        if (props_.onEdit) props_.onEdit();
    })
                                                 : std::function<void()>();
    edit_->setProps(std::move(edit));

    renderActions(state);
    if (exportError_) {
        VexoInfoBar::Props bar = exportErrorBar_->props();
        bar.content = *exportError_;
        exportErrorBar_->setProps(std::move(bar));
    }
    exportErrorBar_->setVisible(exportError_.has_value());
    staleAgents_->setVisible(state.failure.has_value() && state.hasAgentsSnapshot);
    staleSummary_->setVisible(state.summaryFailure.has_value());
    renderBody(state);

    agentsIndicator_->setProps({.title = u"Агенты"_s,
                                .segments = agentSegments(state),
                                .icon = agentsIndicator_->props().icon,
                                .maxWidth = style_.indicatorMaxWidth});
    callsIndicator_->setProps({.title = u"Вызовы"_s,
                               .segments = callSegments(state),
                               .icon = callsIndicator_->props().icon,
                               .maxWidth = style_.indicatorMaxWidth});
    VexoRefreshBar::Props bar = refreshBar_->props();
    bar.lastRefreshedAt = state.updatedAt;
    bar.refreshing = state.loading || state.refreshing || state.campaignRefreshing;
    bar.refreshTooltip = available ? u"Обновить агентов кампании"_s : u"Проверить доступность кампании"_s;
    bar.onRefresh = [this, available] {
        if (available)
            controller_->refresh().ignore();
        else
            controller_->recheckAvailability().ignore();
    };
    refreshBar_->setProps(std::move(bar));
}

void ClientSupervisorInboundCampaignDetailPage::renderActions(
    const ClientSupervisorInboundCampaignDetailState &state) {
    std::vector<QWidget *> leading;
    if (!state.queueId.isEmpty()) {
        const QString queueId = state.queueId;
        ClientSupervisorDetailTaskLink::Props link{.label = state.queueTitle, .key = taskLinkKey};
        if (state.taskLinkEnabled) {
            link.onPressed = [this, queueId] {
                navigate(ClientSupervisorRoute::taskDetail(queueId).toApplicationRoute());
            };
        }
        if (taskLink_.isNull()) {
            taskLink_ = new ClientSupervisorDetailTaskLink(std::move(link));
            taskLink_->setMaximumWidth(style_.taskLinkMaxWidth);
        } else {
            taskLink_->setProps(std::move(link));
        }
        taskLink_->setToolTip(state.taskLinkEnabled ? u"Открыть задачу "_s + state.queueTitle
                                                    : u"Связанная задача недоступна"_s);
        taskLink_->setCursor(state.taskLinkEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        leading.push_back(taskLink_);
    }
    const bool canExport = !state.loading && !state.rows.isEmpty() && !exportRunning_ &&
                           state.campaignAvailability == Availability::available;
    const auto exportButton = [&](VexoIconButton *button, Format format) {
        VexoIconButton::Props props = button->props();
        const bool running = exportRunning_ == format;
        if (running && props.icon == nullptr)
            props.icon = new VexoProgressRing({.size = style_.exportRingSize});
        else if (!running)
            props.icon = nullptr;
        props.onPressed = canExport ? std::function<void()>([this, format] { exportAgents(format).ignore(); })
                                    : std::function<void()>();
        button->setProps(std::move(props));
    };
    exportButton(exportXlsx_, Format::xlsx);
    exportButton(exportCsv_, Format::csv);
    actions_->setProps(
        {.leading = std::move(leading),
         .trailing = {exportXlsx_, exportCsv_},
         .busy = state.loading || state.refreshing || state.campaignRefreshing || exportRunning_.has_value(),
         .key = actionsKey});
}

ClientSupervisorInboundCampaignDetailPage::Body ClientSupervisorInboundCampaignDetailPage::bodyFor(
    const ClientSupervisorInboundCampaignDetailState &state) {
    if (state.campaignAvailability == Availability::unavailable) return Body::unavailable;
    if (state.campaignAvailability == Availability::unknown) return Body::ring;
    if (state.loading && !state.hasAgentsSnapshot) return Body::ring;
    if (state.failure && !state.hasAgentsSnapshot) return Body::error;
    if (!state.hasAgentsSnapshot) return Body::ring;
    return state.rows.isEmpty() ? Body::empty : Body::table;
}

void ClientSupervisorInboundCampaignDetailPage::renderBody(
    const ClientSupervisorInboundCampaignDetailState &state) {
    const Body body = bodyFor(state);
    if (body != Body::table) table_ = nullptr;
    switch (body) {
        case Body::unavailable:
            if (shownBody_ == Body::unavailable && shownRecheckBusy_ == state.campaignRefreshing) return;
            shownRecheckBusy_ = state.campaignRefreshing;
            showBody(unavailableState(state.campaignRefreshing), Body::unavailable);
            return;
        case Body::ring:
            if (shownBody_ == Body::ring) return;
            showBody(centred(new VexoProgressRing({.size = style_.ringSize, .key = ringKey})), Body::ring);
            return;
        case Body::error:
            if (shownBody_ == Body::error) return;
            showBody(errorState(), Body::error);
            return;
        case Body::empty: {
            if (shownBody_ == Body::empty) return;
            auto *empty = new ClientSupervisorTextBlock({.text = u"В кампании нет агентов"_s,
                                                         .size = style_.textSize,
                                                         .color = &VexoColorScheme::textSecondary,
                                                         .alignment = Qt::AlignHCenter,
                                                         .key = emptyKey});
            empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            auto *holder = new QWidget;
            auto *layout = new QVBoxLayout(holder);
            layout->addWidget(empty, 0, Qt::AlignVCenter);
            showBody(holder, Body::empty);
            return;
        }
        case Body::table:
            break;
    }
    const std::optional<QString> column = clientSupervisorInboundAgentSortColumn(state.sort);
    std::optional<VexoDataTableSortDirection> direction;
    if (column)
        direction =
            state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending;
    AgentsTable::Props props{
        .agents = std::vector<Row>(state.rows.begin(), state.rows.end()),
        .statistics = [](const Row &row) { return row.agent(); },
        .name = [](const Row &row) { return row.displayName(); },
        .statusLabel = [](const Row &row) { return row.statusLabel(); },
        .percent = [](const Row &row) { return row.successPercent(); },
        .sortColumn = column,
        .sortDirection = direction,
        .onSort =
            [this](const QString &key, VexoDataTableSortDirection sortDirection) {
                sortBy(key, sortDirection == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearSort(); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .rowKeyPrefix = rowKeyPrefix,
        .statusKeyPrefix = statusKeyPrefix,
        .wrapNameCell = [this](QWidget *parent, const Row &row, QWidget *nameCell) -> QWidget * {
            const QString userId = row.agent().userId();
            const QString name = row.displayName();
            return new ClientSupervisorCallHistoryV2Entry(
                [this, userId, name] {
                    return std::make_shared<const CallHistoryV2AgentContext>(
                        async::Scheduler::current().now(), CallHistoryV2Origin::inboundCampaign,
                        controller_->inboundId(), controller_->state().title, userId, name);
                },
                nameCell, parent);
        },
        .key = tableKey};
    if (shownBody_ == Body::table && table_ != nullptr) {
        static_cast<AgentsTable *>(table_)->setProps(std::move(props));
        return;
    }
    auto *table = new AgentsTable(std::move(props));
    table_ = table;
    showBody(table, Body::table);
}

QWidget *ClientSupervisorInboundCampaignDetailPage::unavailableState(bool refreshing) {
    auto *holder = new QWidget;
    holder->setObjectName(unavailableKey);
    auto *layout = new QVBoxLayout(holder);
    layout->setSpacing(style_.stateGap);
    layout->addStretch(1);
    layout->addWidget(new VexoGlyph({.glyph = VexoIcon::inboundCampaigns, .size = style_.stateIconSize}), 0,
                      Qt::AlignHCenter);
    auto *title = new ClientSupervisorTextBlock({.text = u"Входящая кампания недоступна"_s,
                                                 .size = style_.titleSize,
                                                 .weight = QFont::DemiBold,
                                                 .alignment = Qt::AlignHCenter});
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(title);
    auto *text =
        new ClientSupervisorTextBlock({.text = u"Кампания не найдена в справочнике или была архивирована."_s,
                                       .size = style_.textSize,
                                       .color = &VexoColorScheme::textSecondary,
                                       .alignment = Qt::AlignHCenter});
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(text);
    VexoButton::Props retry{
        .text = u"Повторить"_s, .variant = VexoButtonVariant::secondary, .key = recheckKey};
    if (refreshing)
        retry.leading = new VexoProgressRing({.size = style_.smallRingSize});
    else
        retry.onPressed = [this] { controller_->recheckAvailability().ignore(); };
    layout->addWidget(new VexoButton(std::move(retry)), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return holder;
}

QWidget *ClientSupervisorInboundCampaignDetailPage::errorState() {
    auto *error = new QWidget;
    error->setObjectName(errorKey);
    auto *layout = new QVBoxLayout(error);
    layout->setSpacing(style_.stateGap);
    layout->addStretch(1);
    layout->addWidget(new VexoGlyph({.glyph = VexoIcon::errorBadge, .size = style_.stateIconSize}), 0,
                      Qt::AlignHCenter);
    auto *text = new ClientSupervisorTextBlock({.text = u"Не удалось загрузить агентов кампании"_s,
                                                .size = style_.textSize,
                                                .alignment = Qt::AlignHCenter});
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(text);
    layout->addWidget(new VexoButton({.text = u"Повторить"_s,
                                      .onPressed = [this] { controller_->refresh().ignore(); },
                                      .variant = VexoButtonVariant::secondary,
                                      .key = retryKey}),
                      0, Qt::AlignHCenter);
    layout->addStretch(1);
    return error;
}

void ClientSupervisorInboundCampaignDetailPage::showBody(QWidget *content, Body kind) {
    if (bodyContent_ != nullptr) {
        // A press in the old body (a retry) may still be running.
        bodyContent_->hide();
        bodyContent_->deleteLater();
    }
    bodyContent_ = content;
    shownBody_ = kind;
    content->setParent(body_);
    body_->layout()->addWidget(content);
    content->show();
}

void ClientSupervisorInboundCampaignDetailPage::navigate(const ClientApplicationRoute &route) {
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    if (auto onNavigate = props_.onNavigate) onNavigate(route);
}

void ClientSupervisorInboundCampaignDetailPage::sortBy(const QString &columnKey, bool ascending) {
    if (const auto sort = clientSupervisorInboundAgentSortOfColumn(columnKey))
        controller_->setSort(*sort, ascending);
}

async::Future<void> ClientSupervisorInboundCampaignDetailPage::exportAgents(Format format) {
    if (exportRunning_) co_return;
    const auto alive = alive_.token();
    exportRunning_ = format;
    exportError_.reset();
    render();
    std::optional<QString> error;
    try {
        const QList<Row> rows = controller_->state().rows;
        const QString title = controller_->state().title;
        auto projecting = prepareCampaignAgentExportProjection(rows, exportRowOf);
        const ClientSupervisorOutboundAgentExportProjection projection = co_await projecting;
        if (!alive) co_return;
        const QString dialogTitle = u"Экспорт агентов кампании"_s;
        auto building = format == Format::csv
                            ? exportCampaignAgentsCsv(projection, title + u"_agents.csv"_s, dialogTitle)
                            : exportCampaignAgentsXlsx(projection, title + u"_agents.xlsx"_s, dialogTitle);
        VexoLocalFileSaveRequest request = co_await building;
        if (!alive) co_return;
        if (!props_.fileSaver) throw StateError(u"No file saver for this page."_s);
        auto saving = props_.fileSaver().saveFile(std::move(request));
        co_await saving;
    } catch (const ClientSupervisorOutboundFileException &failure) {
        error = failure.message();
    } catch (const VexoLocalFileException &failure) {
        error = failure.message();
    } catch (...) {
        error = u"Не удалось сформировать или сохранить файл."_s;
    }
    if (!alive) co_return;
    exportRunning_.reset();
    exportError_ = std::move(error);
    render();
}

}  // namespace vexo
