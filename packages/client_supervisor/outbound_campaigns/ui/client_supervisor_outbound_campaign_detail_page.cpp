#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_detail_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "client_supervisor/client_supervisor_outbound_agent_export.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/outbound_campaigns/files/outbound_customer_import.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_customers_table.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_import_dialog.h"
#include "client_supervisor/outbound_campaigns/ui/outbound_customer_selection_dialog.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using Tab = ClientSupervisorOutboundDetailTab;
using Availability = ClientSupervisorOutboundCampaignAvailability;
using State = ClientSupervisorOutboundCampaignDetailState;
using Style = ClientSupervisorOutboundCampaignDetailStyle;
using AgentsTable = ClientSupervisorCampaignAgentsTable<ClientSupervisorOutboundAgentRow>;

namespace {

const QString importFailedText = u"Не удалось прочитать или импортировать файл."_s;
const QString exportFailedText = u"Не удалось сформировать или сохранить файл."_s;
const QString removalRefusedText = u"Сервер не удалил выбранных абонентов."_s;
constexpr qint64 customerWorkbookMaxBytes = 10485760;

bool tabLoading(const State &state) {
    return state.tab == Tab::agents ? state.agentsLoading : state.customersLoading;
}
bool tabRefreshing(const State &state) {
    return state.tab == Tab::agents ? state.agentsRefreshing : state.customersRefreshing;
}
bool tabRowsEmpty(const State &state) {
    return state.tab == Tab::agents ? state.agentRows.isEmpty() : state.customerRows.isEmpty();
}
bool tabFailed(const State &state) {
    return state.tab == Tab::agents ? state.agentsFailure.has_value() : state.customersFailure.has_value();
}

int clamped(int value, int total) {
    return std::clamp(value, 0, std::max(total, 0));
}

struct AgentCounts {
    int active = 0;
    int paused = 0;
    int noCalls = 0;
    int absent = 0;
};

// The campaign list's summary, when the server sent one, else what the loaded agents say (they
// cannot tell who made no calls).
AgentCounts agentCounts(const State &state) {
    if (state.hasCampaignSummary) {
        return {.active = state.agentsActive,
                .paused = state.agentsPaused,
                .noCalls = state.agentsNoCalls,
                .absent =
                    clamped(state.agentsTotal - state.agentsActive - state.agentsPaused, state.agentsTotal)};
    }
    return {.active = state.agentBreakdown.active,
            .paused = state.agentBreakdown.paused,
            .absent = state.agentBreakdown.absent};
}

struct ClientCounts {
    int fresh = 0;
    int successful = 0;
    int others = 0;
};

ClientCounts clientCounts(const State &state) {
    int total = 0;
    ClientCounts counts;
    if (state.hasCampaignSummary) {
        total = state.customersTotal;
        counts.fresh = state.customersWaiting;
        counts.successful = state.customersCompleted;
    } else {
        const ClientSupervisorOutboundCustomerBreakdown &b = state.customerBreakdown;
        total = b.waiting + b.failed + b.canceled + b.completed + b.unspecified;
        counts.fresh = b.waiting;
        counts.successful = b.completed;
    }
    counts.others = clamped(total - counts.fresh - counts.successful, total);
    return counts;
}

// The ring a busy icon button shows instead of its glyph: the one it shows already, else a new one.
QWidget *ringIcon(const VexoIconButton *button, bool busy, const Style &style) {
    if (!busy) return nullptr;
    if (button != nullptr && button->props().icon != nullptr) return button->props().icon;
    return new VexoProgressRing({.size = style.ringSize, .stroke = style.ringStroke});
}

ClientSupervisorOutboundAgentExportRow exportRowOf(const ClientSupervisorOutboundAgentRow &row) {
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
            .percent = row.successfulPercent()};
}

SupervisorOutboundCustomerAdd customerAddOf(const ClientSupervisorOutboundCustomerImportRow &row) {
    return SupervisorOutboundCustomerAdd({.customerId = row.customerId,
                                          .phone = row.phone,
                                          .name = row.name.value_or(QString()),
                                          .comment = row.comment.value_or(QString()),
                                          .createdAt = row.created,
                                          .startedAt = row.started,
                                          .otherPhones = row.otherPhones});
}

}  // namespace

// One of the two tabs over the frame: the selected one takes the frame's fill so that it joins the
// frame's open top line; an unselected one closes itself with a bottom line.
class ClientSupervisorOutboundCampaignDetailPage::TabButton : public QAbstractButton {
public:
    TabButton(const QString &label, bool first, const QString &key, std::function<void()> onPressed,
              const Style &style, QWidget *parent)
        : QAbstractButton(parent), first_(first), style_(style) {
        setObjectName(key);
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFixedSize(style_.tabSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // The tab does not toggle itself: the page decides which one is selected.
        connect(this, &QAbstractButton::clicked, this, [this, onPressed = std::move(onPressed)] {
            setChecked(selected_);
            if (onPressed) onPressed();
        });
    }
    void setSelected(bool selected) {
        selected_ = selected;
        if (isChecked() != selected) setChecked(selected);
        update();
    }
    bool selected() const { return selected_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QAbstractButton::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VexoColorScheme &colors = theme_.data().colorScheme();
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        const double radius = style_.tabRadius;
        // The outline without the bottom edge: left, top and, for the second tab, right.
        QPainterPath outline;
        if (first_) {
            outline.moveTo(area.left(), area.bottom());
            outline.lineTo(area.left(), area.top() + radius);
            outline.arcTo(QRectF(area.left(), area.top(), 2 * radius, 2 * radius), 180, -90);
            outline.lineTo(rect().right() + 1, area.top());
        } else {
            outline.moveTo(area.left(), area.bottom());
            outline.lineTo(area.left(), area.top());
            outline.lineTo(area.right() - radius, area.top());
            outline.arcTo(QRectF(area.right() - 2 * radius, area.top(), 2 * radius, 2 * radius), 90, -90);
            outline.lineTo(area.right(), area.bottom());
        }
        QPainterPath fill = outline;
        fill.closeSubpath();
        QColor ground = colors.surface;
        if (!selected_)
            ground = isDown() ? colors.border : underMouse() ? colors.surfaceHover : colors.surfaceSunken;
        painter.fillPath(fill, ground);
        painter.setPen(QPen(colors.border, 1));
        painter.drawPath(outline);
        if (!selected_) painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

        QFont font = this->font();
        font.setPixelSize(style_.tabTextSize);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(selected_ ? colors.textPrimary : colors.textSecondary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool first_;
    bool selected_ = false;
    const Style &style_;
    VexoThemeCache theme_{this};
};

// The indicators' 16 px icon, in the colour the theme gives disabled text.
class ClientSupervisorOutboundCampaignDetailPage::IndicatorIcon : public VexoGlyph {
public:
    IndicatorIcon(char16_t glyph, int size)
        : VexoGlyph({.glyph = glyph, .size = size}), glyph_(glyph), size_(size) {
        recolour();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) recolour();
        return VexoGlyph::event(event);
    }

private:
    void recolour() {
        setProps({.glyph = glyph_, .size = size_, .color = theme_.data().colorScheme().textDisabled});
    }

    char16_t glyph_;
    int size_;
    VexoThemeCache theme_{this};
};

ClientSupervisorOutboundCampaignDetailPage::ClientSupervisorOutboundCampaignDetailPage(Props props,
                                                                                       QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(backgroundKey);
    controller_ = std::make_unique<ClientSupervisorOutboundCampaignDetailController>(
        props_.outboundId, props_.dependencies,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        },
        *props_.pageState, *props_.snapshotCache);
    agentVertical_.jumpTo(controller_->agentScrollOffset());
    customerVertical_.jumpTo(controller_->customerScrollOffset());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(headerKey);
    header->setFixedHeight(style_.headerHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    breadcrumbs_ = new ClientSupervisorBreadcrumbBar({}, header);
    headerRow->addWidget(breadcrumbs_, 1, Qt::AlignVCenter);
    auto *tabs = new QWidget(header);
    tabs->setFixedWidth(style_.tabStripWidth);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    agentsTab_ = new TabButton(
        u"Агенты"_s, true, agentsTabKey, [this] { selectTab(Tab::agents); }, style_, tabs);
    customersTab_ = new TabButton(
        u"Абоненты"_s, false, customersTabKey, [this] { selectTab(Tab::customers); }, style_, tabs);
    tabRow->addWidget(agentsTab_, 0, Qt::AlignBottom);
    tabRow->addWidget(customersTab_, 0, Qt::AlignBottom);
    headerRow->addWidget(tabs, 0, Qt::AlignBottom);
    auto *buttons = new QWidget(header);
    buttons->setFixedWidth(style_.buttonBoxWidth);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(4);
    buttonRow->addStretch(1);
    activity_ =
        new VexoIconButton({.glyph = VexoIcon::play, .size = style_.buttonSize, .key = activityKey}, buttons);
    edit_ =
        new VexoIconButton({.glyph = VexoIcon::settings, .size = style_.buttonSize, .key = editKey}, buttons);
    buttonRow->addWidget(activity_);
    buttonRow->addWidget(edit_);
    buttonRow->addStretch(1);
    headerRow->addWidget(buttons, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    actions_ = new ClientSupervisorDetailActionBar({.key = actionsKey}, content);
    contentColumn->addWidget(actions_);
    noticeHolder_ = new QWidget(content);
    auto *noticeColumn = new QVBoxLayout(noticeHolder_);
    noticeColumn->setContentsMargins(0, style_.noticeGap, 0, 0);
    noticeHolder_->hide();
    contentColumn->addWidget(noticeHolder_);

    auto *staleText = new QWidget;
    auto *staleRow = new QHBoxLayout(staleText);
    staleRow->setContentsMargins(0, 0, 0, 0);
    staleRow->addWidget(new ClientSupervisorTextBlock(
        {.text = u"Показан последний сохранённый снимок."_s, .size = style_.textSize}));
    staleRow->addWidget(new VexoButton({.text = u"Повторить"_s,
                                        .onPressed = [this] { controller_->refresh().ignore(); },
                                        .variant = VexoButtonVariant::ghost,
                                        .compact = true,
                                        .key = staleRetryKey}));
    staleRow->addStretch(1);
    auto *staleHolder = new QWidget(content);
    auto *staleColumn = new QVBoxLayout(staleHolder);
    staleColumn->setContentsMargins(0, style_.noticeGap, 0, 0);
    stale_ = new VexoInfoBar({.title = u"Данные не обновились"_s,
                              .contentWidget = staleText,
                              .severity = VexoInfoBarSeverity::warning,
                              .key = staleKey},
                             staleHolder);
    staleColumn->addWidget(stale_);
    staleHolder->hide();
    contentColumn->addWidget(staleHolder);

    body_ = new QWidget(content);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(body_, 1);
    frame_ = new ClientSupervisorDetailFrame({.child = content,
                                              .gapWidth = double(style_.tabStripWidth),
                                              .gapEndOffset = double(style_.buttonBoxWidth),
                                              .key = frameKey},
                                             this);
    column->addWidget(frame_, 1);

    auto *leading = new QWidget;
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(0);
    agentIndicators_ = new QWidget(leading);
    auto *halves = new QHBoxLayout(agentIndicators_);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(style_.indicatorGap);
    agentsIndicator_ = new VexoSegmentedIndicator(
        {.title = u"Агенты"_s, .icon = new IndicatorIcon(VexoIcon::person, style_.indicatorIconSize)},
        agentIndicators_);
    agentsIndicator_->setObjectName(agentsIndicatorKey);
    clientsIndicator_ = new VexoSegmentedIndicator(
        {.title = u"Клиенты"_s, .icon = new IndicatorIcon(VexoIcon::call, style_.indicatorIconSize)},
        agentIndicators_);
    clientsIndicator_->setObjectName(customersIndicatorKey);
    halves->addWidget(agentsIndicator_, 1);
    halves->addWidget(clientsIndicator_, 1);
    leadingRow->addWidget(agentIndicators_, 1);
    customersIndicator_ =
        new VexoSegmentedIndicator({.title = u"Абоненты"_s,
                                    .icon = new IndicatorIcon(VexoIcon::call, style_.indicatorIconSize),
                                    .maxWidth = style_.customersIndicatorMaxWidth},
                                   leading);
    customersIndicator_->setObjectName(customersStatusIndicatorKey);
    leadingRow->addWidget(customersIndicator_, 1);
    refreshBar_ = new VexoRefreshBar({.leading = leading}, this);
    column->addWidget(refreshBar_);

    controller_->states().listen(lifetime_, [this](const State &) { render(); });
    render();
    controller_->start().ignore();
}

ClientSupervisorOutboundCampaignDetailPage::~ClientSupervisorOutboundCampaignDetailPage() {
    lifetime_.end();
    saveScrollOffsets();
    // The tables hold the scroll controllers and the copy menu's flyout: they go first, and so does
    // a body that is still waiting for its deferred delete.
    for (QWidget *old : body_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete old;
    bodyContent_ = nullptr;
    copyMenu_.dismiss();
    controller_->dispose();
}

bool ClientSupervisorOutboundCampaignDetailPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        update();
        // Only once built: the remove button takes the scheme's danger colour.
        if (refreshBar_ != nullptr) render();
    }
    return QWidget::event(event);
}

void ClientSupervisorOutboundCampaignDetailPage::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme_.data().colorScheme().background);
}

void ClientSupervisorOutboundCampaignDetailPage::render() {
    const State &state = controller_->state();
    renderHeader(state);
    renderActions(state);
    renderNotices(state);
    renderBody(state);
    renderRefreshBar(state);
}

void ClientSupervisorOutboundCampaignDetailPage::renderHeader(const State &state) {
    const QString title = state.title.isEmpty() ? props_.outboundId.trimmed() : state.title;
    std::vector<ClientSupervisorBreadcrumb> crumbs{
        {u"Исходящие кампании"_s,
         ClientSupervisorRoute::root(ClientSupervisorSection::outboundCampaigns).toApplicationRoute()},
        {title,
         ClientSupervisorRoute::outboundCampaignDetail(props_.outboundId.trimmed()).toApplicationRoute()}};
    if (breadcrumbs_->props().breadcrumbs != crumbs)
        breadcrumbs_->setProps({.breadcrumbs = std::move(crumbs), .onNavigate = props_.onNavigate});
    agentsTab_->setSelected(state.tab == Tab::agents);
    customersTab_->setSelected(state.tab == Tab::customers);

    const bool blocked = state.campaignAvailability != Availability::available || state.activityChanging ||
                         state.customersMutating || importing_;
    const bool active = state.active.value_or(false);
    activity_->setProps({.glyph = active ? VexoIcon::pause : VexoIcon::play,
                         .icon = ringIcon(activity_, state.activityChanging, style_),
                         .iconSize = style_.iconSize,
                         .tooltip = active ? u"Остановить кампанию"_s : u"Запустить кампанию"_s,
                         .onPressed = blocked || !state.active.has_value()
                                          ? std::function<void()>()
                                          : [this, active] { controller_->setActivity(!active).ignore(); },
                         .size = style_.buttonSize,
                         .key = activityKey});
    edit_->setProps({.glyph = VexoIcon::settings,
                     .iconSize = style_.iconSize,
                     .tooltip = u"Редактировать кампанию"_s,
                     .onPressed = blocked ? std::function<void()>()
                                          : [this] {
                                                if (auto onEdit = props_.onEdit) onEdit();
                                            },
                     .size = style_.buttonSize,
                     .key = editKey});
}

void ClientSupervisorOutboundCampaignDetailPage::renderActions(const State &state) {
    const bool available = state.campaignAvailability == Availability::available;
    const bool exporting = exportingFormat_.has_value();
    std::vector<QWidget *> leading;
    std::vector<QWidget *> trailing;
    if (state.tab == Tab::agents) {
        if (!state.queueId.isEmpty()) {
            if (!taskLinkRegion_) {
                taskLinkRegion_ = new QWidget;
                taskLinkRegion_->setObjectName(taskLinkCursorKey);
                taskLinkRegion_->setMaximumWidth(style_.taskLinkMaxWidth);
                auto *row = new QHBoxLayout(taskLinkRegion_);
                row->setContentsMargins(0, 0, 0, 0);
                taskLink_ = new ClientSupervisorDetailTaskLink({.key = taskLinkKey}, taskLinkRegion_);
                row->addWidget(taskLink_);
            }
            const bool enabled = state.taskLinkEnabled;
            const QString queueId = state.queueId;
            taskLink_->setProps({.label = state.queueTitle,
                                 .onPressed = enabled ? std::function<void()>([this, queueId] {
                                     if (auto navigate = props_.onNavigate)
                                         navigate(
                                             ClientSupervisorRoute::taskDetail(queueId).toApplicationRoute());
                                 })
                                                      : std::function<void()>(),
                                 .key = taskLinkKey});
            const QString tooltip =
                enabled ? u"Открыть задачу "_s + state.queueTitle : u"Связанная задача недоступна"_s;
            taskLinkRegion_->setToolTip(tooltip);
            taskLink_->setToolTip(tooltip);
            const Qt::CursorShape cursor = enabled ? Qt::PointingHandCursor : Qt::ArrowCursor;
            taskLinkRegion_->setCursor(cursor);
            taskLink_->setCursor(cursor);
            leading.push_back(taskLinkRegion_);
        }
        if (!exportXlsx_) exportXlsx_ = new VexoIconButton({.key = exportXlsxKey});
        if (!exportCsv_) exportCsv_ = new VexoIconButton({.key = exportCsvKey});
        const bool canExport = available && !importing_ && !state.customersMutating &&
                               !state.activityChanging && !state.agentRows.isEmpty() && !exporting;
        const auto exportButton = [&](VexoIconButton *button, ExportFormat format, char16_t glyph,
                                      const QString &tooltip, const QString &key) {
            button->setProps({.glyph = glyph,
                              .icon = ringIcon(button, exportingFormat_ == format, style_),
                              .iconSize = style_.iconSize,
                              .tooltip = tooltip,
                              .onPressed = canExport ? std::function<void()>(
                                                           [this, format] { exportAgents(format).ignore(); })
                                                     : std::function<void()>(),
                              .size = style_.buttonSize,
                              .key = key});
        };
        exportButton(exportXlsx_, ExportFormat::xlsx, VexoIcon::document, u"Экспорт агентов в Excel"_s,
                     exportXlsxKey);
        exportButton(exportCsv_, ExportFormat::csv, VexoIcon::download, u"Экспорт агентов в CSV"_s,
                     exportCsvKey);
        trailing = {exportXlsx_, exportCsv_};
    } else {
        if (!import_) import_ = new VexoIconButton({.key = importKey});
        if (!remove_) remove_ = new VexoIconButton({.key = removeKey});
        const bool canChange = available && !importing_ && !state.customersMutating;
        import_->setProps({.glyph = VexoIcon::importExport,
                           .icon = ringIcon(import_, importing_, style_),
                           .iconSize = style_.importIconSize,
                           .tooltip = u"Импортировать абонентов из Excel"_s,
                           .onPressed = canChange
                                            ? std::function<void()>([this] { importCustomers().ignore(); })
                                            : std::function<void()>(),
                           .size = style_.buttonSize,
                           .key = importKey});
        remove_->setProps({.glyph = VexoIcon::deleteItem,
                           .iconSize = style_.iconSize,
                           .tooltip = u"Удалить выбранных абонентов"_s,
                           .onPressed = canChange && !state.customerRows.isEmpty()
                                            ? std::function<void()>([this] { removeCustomers().ignore(); })
                                            : std::function<void()>(),
                           .color = theme_.data().colorScheme().danger,
                           .size = style_.buttonSize,
                           .key = removeKey});
        leading = {import_};
        trailing = {remove_};
    }
    const bool busy = tabLoading(state) || tabRefreshing(state) || state.campaignRefreshing ||
                      state.activityChanging || state.customersMutating || importing_ || exporting;
    // The bar deletes the views it is no longer given (later), so views of the other tab are made
    // again: forget them now, before a second switch within one turn could take one back.
    const auto listed = [&](QWidget *view) {
        return std::find(leading.begin(), leading.end(), view) != leading.end() ||
               std::find(trailing.begin(), trailing.end(), view) != trailing.end();
    };
    if (!listed(taskLinkRegion_)) {
        taskLinkRegion_ = nullptr;
        taskLink_ = nullptr;
    }
    for (QPointer<VexoIconButton> *button : {&exportXlsx_, &exportCsv_, &import_, &remove_})
        if (!listed(button->data())) *button = nullptr;
    actions_->setProps(
        {.leading = std::move(leading), .trailing = std::move(trailing), .busy = busy, .key = actionsKey});
}

void ClientSupervisorOutboundCampaignDetailPage::renderNotices(const State &state) {
    const bool retry = errorNotice_ && retryCustomerIds_ && !retryCustomerIds_->isEmpty();
    QString signature;
    if (errorNotice_)
        signature = u"error\n"_s + *errorNotice_ + (retry ? u"\nretry"_s : QString());
    else if (successNotice_)
        signature = u"success\n"_s + *successNotice_;
    if (signature != shownNotice_) {
        shownNotice_ = signature;
        if (notice_ != nullptr) {
            // Closing runs inside the bar's own close button.
            notice_->hide();
            notice_->deleteLater();
            notice_ = nullptr;
            noticeRetry_ = nullptr;
        }
        if (!signature.isEmpty()) {
            VexoInfoBar::Props bar{.onClose = [this] { closeNotice(); }, .key = noticeKey};
            if (errorNotice_) {
                bar.title = u"Операция не выполнена"_s;
                bar.severity = VexoInfoBarSeverity::error;
                if (retry) {
                    auto *content = new QWidget;
                    auto *row = new QHBoxLayout(content);
                    row->setContentsMargins(0, 0, 0, 0);
                    auto *text =
                        new ClientSupervisorTextBlock({.text = *errorNotice_, .size = style_.textSize});
                    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                    row->addWidget(text, 1);
                    noticeRetry_ = new VexoButton({.text = u"Повторить"_s,
                                                   .variant = VexoButtonVariant::ghost,
                                                   .compact = true,
                                                   .key = noticeRetryKey});
                    row->addWidget(noticeRetry_);
                    bar.contentWidget = content;
                } else {
                    bar.content = *errorNotice_;
                }
            } else {
                bar.title = u"Операция завершена"_s;
                bar.content = *successNotice_;
                bar.severity = VexoInfoBarSeverity::success;
            }
            notice_ = new VexoInfoBar(std::move(bar), noticeHolder_);
            noticeHolder_->layout()->addWidget(notice_);
        }
        noticeHolder_->setVisible(!signature.isEmpty());
    }
    if (noticeRetry_ != nullptr) {
        VexoButton::Props props = noticeRetry_->props();
        props.onPressed = state.customersMutating
                              ? std::function<void()>()
                              : std::function<void()>([this] { retryRemoval().ignore(); });
        noticeRetry_->setProps(std::move(props));
    }
    stale_->parentWidget()->setVisible(tabFailed(state) && !tabRowsEmpty(state));
}

QWidget *ClientSupervisorOutboundCampaignDetailPage::stateView(char16_t glyph, const QString &title,
                                                               const QString &text, VexoButton *retry,
                                                               const QString &key) {
    auto *view = new QWidget;
    view->setObjectName(key);
    auto *layout = new QVBoxLayout(view);
    layout->setSpacing(style_.stateGap);
    layout->addStretch(1);
    layout->addWidget(new VexoGlyph({.glyph = glyph, .size = style_.stateIconSize}), 0, Qt::AlignHCenter);
    auto *heading = new ClientSupervisorTextBlock(
        {.text = title, .size = style_.textSize, .alignment = Qt::AlignHCenter});
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(heading);
    if (!text.isEmpty()) {
        auto *detail = new ClientSupervisorTextBlock({.text = text,
                                                      .size = style_.textSize,
                                                      .color = &VexoColorScheme::textSecondary,
                                                      .alignment = Qt::AlignHCenter});
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(detail);
    }
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

void ClientSupervisorOutboundCampaignDetailPage::renderBody(const State &state) {
    if (state.campaignAvailability == Availability::unavailable) {
        const bool checking = state.campaignRefreshing;
        if (shownBody_ == Body::unavailable && shownFlag_ == checking) return;
        auto *retry = new VexoButton(
            {.text = checking ? QString() : u"Повторить"_s,
             .content = checking
                            ? new VexoProgressRing({.size = style_.ringSize, .stroke = style_.ringStroke})
                            : nullptr,
             .onPressed = checking ? std::function<void()>() : std::function<void()>([this] {
                 controller_->checkAvailability().ignore();
             }),
             .variant = VexoButtonVariant::secondary,
             .key = unavailableRetryKey});
        showBody(
            stateView(VexoIcon::warning, u"Исходящая кампания недоступна"_s,
                      u"Кампания не найдена в справочнике или была архивирована."_s, retry, unavailableKey),
            Body::unavailable);
        shownFlag_ = checking;
        return;
    }
    if (state.campaignAvailability == Availability::unknown || (tabLoading(state) && tabRowsEmpty(state))) {
        if (shownBody_ == Body::ring) return;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(new VexoProgressRing(
                              {.size = style_.bodyRingSize, .stroke = style_.bodyRingStroke, .key = ringKey}),
                          0, Qt::AlignCenter);
        showBody(holder, Body::ring);
        return;
    }
    if (tabFailed(state) && tabRowsEmpty(state)) {
        const bool customers = state.tab == Tab::customers;
        if (shownBody_ == Body::error && shownFlag_ == customers) return;
        auto *retry = new VexoButton({.text = u"Повторить"_s,
                                      .onPressed = [this] { controller_->refresh().ignore(); },
                                      .variant = VexoButtonVariant::secondary,
                                      .key = errorRetryKey});
        showBody(
            stateView(VexoIcon::errorBadge,
                      customers ? u"Не удалось загрузить абонентов"_s : u"Не удалось загрузить агентов"_s,
                      QString(), retry, errorKey),
            Body::error);
        shownFlag_ = customers;
        return;
    }
    if (state.tab == Tab::customers) {
        ClientSupervisorOutboundCustomersTable::Props props{
            .rows = state.customerRows,
            .sort = state.customerSort,
            .ascending = state.customerAscending,
            .onSort =
                [this](ClientSupervisorOutboundCustomerSort sort) { controller_->setCustomerSort(sort); },
            .page = this,
            .flyout = &copyMenu_,
            .clipboard = props_.clipboard,
            .onNotice =
                [this](const QString &text) {
                    setErrorNotice(text);
                    render();
                },
            .verticalController = &customerVertical_,
            .horizontalController = &customerHorizontal_};
        if (shownBody_ == Body::customers && customersTable_ != nullptr) {
            customersTable_->setProps(std::move(props));
            return;
        }
        customersTable_ = new ClientSupervisorOutboundCustomersTable(std::move(props));
        showBody(customersTable_, Body::customers);
        return;
    }
    if (state.agentRows.isEmpty()) {
        if (shownBody_ == Body::empty) return;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        auto *empty = new ClientSupervisorTextBlock({.text = u"В кампании нет агентов"_s,
                                                     .size = style_.textSize,
                                                     .color = &VexoColorScheme::textSecondary,
                                                     .alignment = Qt::AlignHCenter,
                                                     .key = emptyKey});
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(empty, 0, Qt::AlignVCenter);
        showBody(holder, Body::empty);
        return;
    }
    const auto sortColumn = clientSupervisorOutboundAgentSortColumn(state.agentSort);
    const QPointer<ClientSupervisorOutboundCampaignDetailPage> page(this);
    const QString outboundId = props_.outboundId.trimmed();
    AgentsTable::Props props{
        .agents =
            std::vector<ClientSupervisorOutboundAgentRow>(state.agentRows.begin(), state.agentRows.end()),
        .statistics = [](const ClientSupervisorOutboundAgentRow &row) { return row.agent(); },
        .name = [](const ClientSupervisorOutboundAgentRow &row) { return row.displayName(); },
        .statusLabel = [](const ClientSupervisorOutboundAgentRow &row) { return row.statusLabel(); },
        .percent = [](const ClientSupervisorOutboundAgentRow &row) { return row.successfulPercent(); },
        .sortColumn = sortColumn,
        .sortDirection = sortColumn
                             ? std::optional(state.agentAscending ? VexoDataTableSortDirection::ascending
                                                                  : VexoDataTableSortDirection::descending)
                             : std::nullopt,
        .onSort =
            [this](const QString &key, VexoDataTableSortDirection direction) {
                if (const auto sort = clientSupervisorOutboundAgentSortOfColumn(key))
                    controller_->setAgentSort(*sort, direction == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearAgentSort(); },
        .verticalController = &agentVertical_,
        .horizontalController = &agentHorizontal_,
        .rowKeyPrefix = agentRowKeyPrefix,
        .statusKeyPrefix = agentStatusKeyPrefix,
        .wrapNameCell =
            [page, outboundId](QWidget *parent, const ClientSupervisorOutboundAgentRow &row,
                               QWidget *nameCell) {
                const QString userId = row.agent().userId();
                const QString name = row.displayName();
                // Built when the menu is chosen: the title and the day as they are then.
                auto context = [page, outboundId, userId, name] {
                    const QString title = page ? page->controller().state().title : outboundId;
                    return std::make_shared<const CallHistoryV2AgentContext>(
                        async::Scheduler::current().now(), CallHistoryV2Origin::outboundCampaign, outboundId,
                        title.isEmpty() ? outboundId : title, userId, name);
                };
                return static_cast<QWidget *>(
                    new ClientSupervisorCallHistoryV2Entry(context, nameCell, parent));
            },
        .key = agentsTableKey};
    if (shownBody_ == Body::agents && agentsTable_ != nullptr) {
        static_cast<AgentsTable *>(agentsTable_)->setProps(std::move(props));
        return;
    }
    auto *table = new AgentsTable(std::move(props));
    agentsTable_ = table;
    showBody(table, Body::agents);
}

void ClientSupervisorOutboundCampaignDetailPage::showBody(QWidget *content, Body kind) {
    if (bodyContent_ != nullptr) {
        // A press in the old body (a retry) may still be running.
        bodyContent_->hide();
        bodyContent_->deleteLater();
    }
    agentsTable_ =
        kind == Body::agents ? static_cast<ClientSupervisorCampaignAgentsTableBase *>(content) : nullptr;
    customersTable_ =
        kind == Body::customers ? static_cast<ClientSupervisorOutboundCustomersTable *>(content) : nullptr;
    bodyContent_ = content;
    shownBody_ = kind;
    content->setParent(body_);
    body_->layout()->addWidget(content);
    content->show();
}

void ClientSupervisorOutboundCampaignDetailPage::renderRefreshBar(const State &state) {
    const bool available = state.campaignAvailability == Availability::available;
    const bool agents = state.tab == Tab::agents;
    agentIndicators_->setVisible(agents);
    customersIndicator_->setVisible(!agents);
    if (agents) {
        const AgentCounts a = agentCounts(state);
        VexoSegmentedIndicator::Props props = agentsIndicator_->props();
        props.segments = {{u"Активны"_s, a.active, Style::tone(Style::waitingTone)},
                          {u"На паузе"_s, a.paused, Style::tone(Style::pausedTone)},
                          {u"Без вызовов"_s, a.noCalls, Style::tone(Style::noCallsTone)},
                          {u"Отсутствуют"_s, a.absent, Style::tone(Style::otherTone)}};
        if (props.segments != agentsIndicator_->props().segments)
            agentsIndicator_->setProps(std::move(props));
        const ClientCounts c = clientCounts(state);
        props = clientsIndicator_->props();
        props.segments = {{u"Новые"_s, c.fresh, Style::tone(Style::waitingTone)},
                          {u"Успешные"_s, c.successful, Style::tone(Style::completedTone)},
                          {u"Остальные"_s, c.others, Style::tone(Style::otherTone)}};
        if (props.segments != clientsIndicator_->props().segments)
            clientsIndicator_->setProps(std::move(props));
    } else {
        const ClientSupervisorOutboundCustomerBreakdown &b = state.customerBreakdown;
        VexoSegmentedIndicator::Props props = customersIndicator_->props();
        props.segments = {{u"Ожидают"_s, b.waiting, Style::tone(Style::waitingTone)},
                          {u"Завершены"_s, b.completed, Style::tone(Style::completedTone)},
                          {u"Ошибки"_s, b.failed, Style::tone(Style::failedTone)},
                          {u"Отменены или заняты"_s, b.canceled, Style::tone(Style::pausedTone)},
                          {u"Остальные"_s, b.unspecified, Style::tone(Style::otherTone)}};
        if (props.segments != customersIndicator_->props().segments)
            customersIndicator_->setProps(std::move(props));
    }
    VexoRefreshBar::Props bar = refreshBar_->props();
    bar.lastRefreshedAt = agents ? state.agentsUpdatedAt : state.customersUpdatedAt;
    bar.refreshing = tabLoading(state) || tabRefreshing(state) || state.campaignRefreshing;
    bar.refreshTooltip = !available ? u"Проверить доступность кампании"_s
                         : agents   ? u"Обновить агентов кампании"_s
                                    : u"Обновить абонентов кампании"_s;
    bar.onRefresh = [this] {
        if (controller_->state().campaignAvailability == Availability::available)
            controller_->refresh().ignore();
        else
            controller_->checkAvailability().ignore();
    };
    refreshBar_->setProps(std::move(bar));
}

void ClientSupervisorOutboundCampaignDetailPage::saveScrollOffsets() {
    const auto offsetOf = [this](Body kind, const VexoScrollController &vertical) {
        return shownBody_ == kind && vertical.isAttached() ? vertical.offset() : 0.0;
    };
    controller_->saveScrollOffsets(offsetOf(Body::agents, agentVertical_),
                                   offsetOf(Body::customers, customerVertical_));
}

void ClientSupervisorOutboundCampaignDetailPage::selectTab(ClientSupervisorOutboundDetailTab tab) {
    saveScrollOffsets();
    controller_->selectTab(tab).ignore();
}

void ClientSupervisorOutboundCampaignDetailPage::clearNotices() {
    errorNotice_.reset();
    successNotice_.reset();
    retryCustomerIds_.reset();
}

void ClientSupervisorOutboundCampaignDetailPage::setErrorNotice(const QString &text) {
    errorNotice_ = text;
    successNotice_.reset();
    retryCustomerIds_.reset();
}

void ClientSupervisorOutboundCampaignDetailPage::closeNotice() {
    clearNotices();
    render();
}

async::Future<void> ClientSupervisorOutboundCampaignDetailPage::importCustomers() {
    if (importing_) co_return;
    importing_ = true;
    clearNotices();
    render();
    const auto alive = alive_.token();
    std::optional<QString> failure;
    try {
        if (!props_.importFiles) throw StateError(u"No file gateway for the customer import."_s);
        auto picking = props_.importFiles().pickFile(
            VexoLocalFilePickRequest(u"Импорт абонентов кампании"_s, customerWorkbookMaxBytes, {u"xlsx"_s}));
        const std::optional<VexoLocalFile> file = co_await picking;
        if (!alive) co_return;
        if (file) {
            auto inspecting = inspectClientSupervisorOutboundCustomersXlsx(*file);
            const ClientSupervisorOutboundCustomerWorkbookInspection inspection = co_await inspecting;
            if (!alive) co_return;
            auto asking = OutboundCustomerImportDialog::ask(
                {.parent = this,
                 .file = *file,
                 .inspection = inspection,
                 .onSubmit =
                     [this, alive](const OutboundCustomerImportDialogResult &result) -> async::Future<bool> {
                     if (!alive) return async::Future<bool>::completed(false);
                     QList<SupervisorOutboundCustomerAdd> customers;
                     customers.reserve(result.preview.rows.size());
                     for (const auto &row : result.preview.rows) customers.append(customerAddOf(row));
                     return controller_->importCustomers(result.policy, std::move(customers));
                 }});
            const std::optional<OutboundCustomerImportDialogResult> result = co_await asking;
            if (!alive) co_return;
            if (result) {
                successNotice_ =
                    u"Импортировано строк: %1. Ошибочных строк: %2."_s.arg(result->preview.rows.size())
                        .arg(result->preview.invalidRowCount);
            }
        }
    } catch (const ClientSupervisorOutboundFileException &error) {
        failure = error.message();
    } catch (const VexoLocalFileException &error) {
        failure = error.message();
    } catch (...) {
        failure = importFailedText;
    }
    if (!alive) co_return;
    if (failure) setErrorNotice(*failure);
    importing_ = false;
    render();
}

async::Future<void> ClientSupervisorOutboundCampaignDetailPage::exportAgents(ExportFormat format) {
    if (exportingFormat_) co_return;
    exportingFormat_ = format;
    clearNotices();
    render();
    const auto alive = alive_.token();
    // The rows and the title shown when the button was pressed.
    const QList<ClientSupervisorOutboundAgentRow> rows = controller_->state().agentRows;
    const QString title =
        controller_->state().title.isEmpty() ? props_.outboundId.trimmed() : controller_->state().title;
    std::optional<QString> failure;
    try {
        if (!props_.exportFiles) throw StateError(u"No file gateway for the agent export."_s);
        auto projecting = prepareCampaignAgentExportProjection(rows, exportRowOf);
        const ClientSupervisorOutboundAgentExportProjection projection = co_await projecting;
        if (!alive) co_return;
        auto requesting = format == ExportFormat::csv
                              ? exportCampaignAgentsCsv(projection, title + u"_agents.csv"_s)
                              : exportCampaignAgentsXlsx(projection, title + u"_agents.xlsx"_s);
        const VexoLocalFileSaveRequest request = co_await requesting;
        if (!alive) co_return;
        // Saved or cancelled, the user knows: there is nothing to report.
        auto saving = props_.exportFiles().saveFile(request);
        co_await saving;
        if (!alive) co_return;
    } catch (const ClientSupervisorOutboundFileException &error) {
        failure = error.message();
    } catch (const VexoLocalFileException &error) {
        failure = error.message();
    } catch (...) {
        failure = exportFailedText;
    }
    if (!alive) co_return;
    if (failure) setErrorNotice(*failure);
    exportingFormat_.reset();
    render();
}

async::Future<void> ClientSupervisorOutboundCampaignDetailPage::removeCustomers() {
    const auto alive = alive_.token();
    auto selecting = OutboundCustomerSelectionDialog::ask(this, controller_->state().customerRows);
    const std::optional<QStringList> ids = co_await selecting;
    if (!alive || !ids || ids->isEmpty()) co_return;
    auto *text = new QLabel(u"Будет удалено записей: %1. Действие нельзя отменить."_s.arg(ids->size()));
    text->setWordWrap(true);
    auto confirming =
        VexoContentDialog::ask(this, {.title = u"Удалить абонентов?"_s,
                                      .content = text,
                                      .cancelText = u"Отмена"_s,
                                      .confirmText = u"Удалить"_s,
                                      .key = u"client-supervisor-outbound-customer-remove-confirmation"_s});
    const bool confirmed = co_await confirming;
    if (!alive || !confirmed) co_return;
    co_await runRemoval(*ids);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailPage::retryRemoval() {
    if (!retryCustomerIds_ || retryCustomerIds_->isEmpty()) return async::Future<void>::completed();
    return runRemoval(*retryCustomerIds_);
}

async::Future<void> ClientSupervisorOutboundCampaignDetailPage::runRemoval(QStringList customerIds) {
    errorNotice_.reset();
    successNotice_.reset();
    retryCustomerIds_ = customerIds;
    render();
    const auto alive = alive_.token();
    bool removed = false;
    try {
        auto removing = controller_->removeCustomers(customerIds);
        removed = co_await removing;
    } catch (...) {
        removed = false;
    }
    if (!alive) co_return;
    if (removed) {
        successNotice_ = u"Удалено абонентов: %1."_s.arg(customerIds.size());
        retryCustomerIds_.reset();
    } else {
        errorNotice_ = removalRefusedText;
    }
    render();
}

}  // namespace vexo
