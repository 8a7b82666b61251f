#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaigns_list_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using Sort = ClientSupervisorOutboundCampaignSort;

namespace {

QColor statusColor(bool started, const VexoColorScheme &colors) {
    return started ? colors.statusAvailable : colors.statusOffline;
}

QString statusText(bool started) {
    return started ? u"Кампания запущена"_s : u"Кампания остановлена"_s;
}

// A bar in the started or the stopped colour: at the start of a title cell (`inset` short of the
// row's top and bottom, so the bars of two rows do not meet), and in the legend.
class StatusBar : public QWidget {
public:
    StatusBar(bool started, QSize size, QWidget *parent = nullptr) : QWidget(parent), started_(started) {
        setFixedSize(size);
    }
    StatusBar(bool started, int width, int inset, QWidget *parent = nullptr)
        : QWidget(parent), started_(started), inset_(inset) {
        setFixedWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect().adjusted(0, inset_, 0, -inset_),
                                statusColor(started_, theme_.data().colorScheme()));
    }

private:
    bool started_;
    int inset_ = 0;
    VexoThemeCache theme_{this};
};

// The title cell: the status bar and the title. It takes the column's whole width and the row's
// height, so a title of two lines is not cut.
class TitleCell : public QWidget {
public:
    explicit TitleCell(int height) : height_(height) {}
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }

private:
    int height_;
};

VexoDataTableColumn counterColumn(const char *key, const char *title, const char *group,
                                  const ClientSupervisorOutboundCampaignsListStyle &style) {
    return {.key = QString::fromLatin1(key),
            .title = QString::fromUtf8(title),
            .groupTitle = QString::fromUtf8(group),
            .alignment = VexoDataTableAlignment::end,
            .flex = 1,
            .minWidth = double(style.countMinWidth),
            .maxWidth = double(style.countMaxWidth),
            .padding = {style.cellInset, 0, style.cellInset, 0},
            .sortable = true};
}

}  // namespace

// The title in the primary colour and " (активно N)" after it in the secondary one, on one line
// that ends in an ellipsis when it does not fit.
class ClientSupervisorOutboundCampaignsListPage::Title : public QWidget {
public:
    Title(const ClientSupervisorOutboundCampaignsListStyle &style, QWidget *parent)
        : QWidget(parent), style_(style) {
        setObjectName(titleKey);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(style_.headerHeight);
    }
    void setActive(int active) {
        const QString next = u" (активно %1)"_s.arg(active);
        if (next == counter_) return;
        counter_ = next;
        setAccessibleName(text());
        update();
    }
    QString text() const { return u"Исходящие кампании"_s + counter_; }
    QSize sizeHint() const override {
        return {QFontMetrics(titleFont()).horizontalAdvance(text()), style_.headerHeight};
    }
    QSize minimumSizeHint() const override { return {0, style_.headerHeight}; }

protected:
    QFont titleFont() const {
        QFont font = this->font();
        font.setPixelSize(style_.titleSize);
        font.setWeight(style_.titleWeight);
        return font;
    }
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setFont(titleFont());
        const QFontMetrics metrics(titleFont());
        const VexoColorScheme &colors = theme_.data().colorScheme();
        const QString title = u"Исходящие кампании"_s;
        const int titleWidth = metrics.horizontalAdvance(title);
        const int counterWidth = metrics.horizontalAdvance(counter_);
        QRect area = rect();
        if (titleWidth + counterWidth <= width()) {
            painter.setPen(colors.textPrimary);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.setPen(colors.textSecondary);
            painter.drawText(area.adjusted(titleWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, counter_);
            return;
        }
        // Too narrow: one elided run, the counter in its own colour as far as it shows.
        const QString elided = metrics.elidedText(text(), Qt::ElideRight, width());
        const QString head = elided.left(std::min<qsizetype>(title.size(), elided.size() - 1));
        painter.setPen(colors.textPrimary);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, head);
        painter.setPen(colors.textSecondary);
        painter.drawText(area.adjusted(metrics.horizontalAdvance(head), 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, elided.mid(head.size()));
    }

private:
    const ClientSupervisorOutboundCampaignsListStyle &style_;
    QString counter_ = u" (активно 0)"_s;
    VexoThemeCache theme_{this};
};

std::vector<VexoDataTableColumn> ClientSupervisorOutboundCampaignsListPage::columns() {
    const ClientSupervisorOutboundCampaignsListStyle style;
    return {
        {.key = u"title"_s,
         .title = u"Кампании"_s,
         .alignment = VexoDataTableAlignment::start,
         .flex = 3,
         .minWidth = double(style.titleMinWidth),
         .padding = {0, 0, style.cellInset, 0},
         .sortable = true},
        {.key = u"percent"_s,
         .title = u"%"_s,
         .groupTitle = u"Клиенты"_s,
         .alignment = VexoDataTableAlignment::end,
         .width = double(style.percentWidth),
         .padding = {0, 0, 0, 0},
         .sortable = true},
        counterColumn("waiting", "Новые", "Клиенты", style),
        counterColumn("completed", "Успешные", "Клиенты", style),
        counterColumn("total", "Всего", "Клиенты", style),
        {.key = u"task"_s,
         .title = u"Задача"_s,
         .alignment = VexoDataTableAlignment::start,
         .flex = 2,
         .minWidth = double(style.taskMinWidth),
         .padding = {style.cellInset, 0, style.cellInset, 0},
         .sortable = true},
        counterColumn("active", "Активны", "Агенты", style),
        counterColumn("paused", "На паузе", "Агенты", style),
        counterColumn("absent", "Отсутствуют", "Агенты", style),
        counterColumn("noCalls", "Без вызовов", "Агенты", style),
    };
}

ClientSupervisorOutboundCampaignsListPage::ClientSupervisorOutboundCampaignsListPage(Props props,
                                                                                     QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-outbound-campaigns-list-page"_s);
    controller_ = std::make_unique<ClientSupervisorOutboundCampaignsListController>(
        props_.dependencies,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        },
        *props_.pageState, *props_.snapshotCache);
    search_.setText(controller_->state().search);
    vertical_.jumpTo(controller_->scrollOffset());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(style_.headerGap);
    title_ = new Title(style_, this);
    header->addWidget(title_, 1);
    auto *search =
        new VexoTextInput({.controller = &search_,
                           .placeholder = u"Имя кампании или задачи"_s,
                           .semanticLabel = u"Поиск исходящих кампаний"_s,
                           .prefixGlyph = VexoIcon::search,
                           .onChanged = [this](const QString &text) { controller_->setSearch(text); }},
                          this);
    search->setObjectName(searchKey);
    search->setFixedWidth(style_.searchWidth);
    header->addWidget(search, 0, Qt::AlignVCenter);
    header->addWidget(new VexoIconButton({.glyph = VexoIcon::add,
                                          .iconSize = style_.createIconSize,
                                          .tooltip = u"Создать исходящую кампанию"_s,
                                          .onPressed =
                                              [this] {
                                                  if (auto create = props_.onCreate) create();
                                              },
                                          .size = style_.createButtonSize,
                                          .key = createKey},
                                         this),
                      0, Qt::AlignVCenter);
    column->addLayout(header);

    progress_ = new VexoProgressBar(
        {.height = style_.progressHeight, .key = u"client-supervisor-outbound-campaigns-progress"_s}, this);
    column->addWidget(progress_);
    column->addSpacing(style_.sectionGap);

    auto *warningText = new QWidget;
    auto *warningRow = new QHBoxLayout(warningText);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->addWidget(new ClientSupervisorTextBlock(
        {.text = u"Показан последний сохранённый снимок."_s, .size = style_.textSize}));
    warningRow->addWidget(new VexoButton({.text = u"Повторить"_s,
                                          .onPressed = [this] { controller_->refresh().ignore(); },
                                          .variant = VexoButtonVariant::ghost,
                                          .compact = true,
                                          .key = u"client-supervisor-outbound-campaigns-warning-retry"_s}));
    warningRow->addStretch(1);
    warning_ = new VexoInfoBar({.title = u"Не удалось обновить кампании"_s,
                                .contentWidget = warningText,
                                .severity = VexoInfoBarSeverity::warning,
                                .key = u"client-supervisor-outbound-campaigns-warning"_s},
                               this);
    column->addWidget(warning_);

    body_ = new QWidget(this);
    body_->setObjectName(bodyKey);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    auto *legend = new QWidget;
    auto *legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(style_.legendGap);
    for (const bool started : {true, false}) {
        if (!started) legendRow->addSpacing(style_.legendItemGap - style_.legendGap);
        legendRow->addWidget(new StatusBar(started, QSize(style_.legendBarWidth, style_.legendBarHeight)));
        legendRow->addWidget(
            new ClientSupervisorTextBlock({.text = started ? u"Запущена"_s : u"Остановлена"_s,
                                           .size = style_.textSize,
                                           .color = &VexoColorScheme::textSecondary}));
    }
    legendRow->addStretch(1);
    count_ = new ClientSupervisorTextBlock({.text = u"Кампаний: 0"_s,
                                            .size = style_.textSize,
                                            .color = &VexoColorScheme::textSecondary,
                                            .key = u"client-supervisor-outbound-campaigns-count"_s});
    legendRow->addWidget(count_);
    refreshBar_ = new VexoRefreshBar({.onRefresh = [this] { controller_->refresh().ignore(); },
                                      .leading = legend,
                                      .refreshTooltip = u"Обновить исходящие кампании"_s},
                                     this);
    column->addWidget(refreshBar_);

    controller_->states().listen(
        lifetime_, [this](const ClientSupervisorOutboundCampaignsListState &state) { render(state); });
    render(controller_->state());
    controller_->start().ignore();
}

ClientSupervisorOutboundCampaignsListPage::~ClientSupervisorOutboundCampaignsListPage() {
    lifetime_.end();
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    controller_->dispose();
}

QString ClientSupervisorOutboundCampaignsListPage::titleText() const {
    return title_->text();
}

void ClientSupervisorOutboundCampaignsListPage::render(
    const ClientSupervisorOutboundCampaignsListState &state) {
    rows_ = state.rows;
    title_->setActive(state.activeCampaigns);
    if (search_.text() != state.search) search_.setText(state.search);
    const bool busy = state.loading || state.refreshing;
    progress_->setVisible(busy);
    warning_->setVisible(state.failure.has_value() && !state.rows.isEmpty());
    renderBody(state);
    count_->setProps({.text = u"Кампаний: %1"_s.arg(state.rows.size()),
                      .size = style_.textSize,
                      .color = &VexoColorScheme::textSecondary,
                      .key = u"client-supervisor-outbound-campaigns-count"_s});
    VexoRefreshBar::Props bar = refreshBar_->props();
    bar.lastRefreshedAt = state.updatedAt;
    bar.refreshing = busy;
    refreshBar_->setProps(std::move(bar));
}

void ClientSupervisorOutboundCampaignsListPage::renderBody(
    const ClientSupervisorOutboundCampaignsListState &state) {
    if (state.rows.isEmpty()) {
        table_ = nullptr;
        if (state.loading) {
            if (shownBody_ == Body::ring) return;
            auto *holder = new QWidget;
            auto *layout = new QVBoxLayout(holder);
            layout->addWidget(new VexoProgressRing({.size = style_.ringSize,
                                                    .key = u"client-supervisor-outbound-campaigns-ring"_s}),
                              0, Qt::AlignCenter);
            showBody(holder);
            shownBody_ = Body::ring;
            return;
        }
        if (state.failure) {
            if (shownBody_ == Body::error) return;
            auto *error = new QWidget;
            error->setObjectName(u"client-supervisor-outbound-campaigns-error"_s);
            auto *layout = new QVBoxLayout(error);
            layout->setSpacing(style_.errorGap);
            layout->addStretch(1);
            layout->addWidget(new VexoGlyph({.glyph = VexoIcon::errorBadge, .size = style_.errorIconSize}), 0,
                              Qt::AlignHCenter);
            auto *text = new ClientSupervisorTextBlock({.text = u"Не удалось загрузить исходящие кампании"_s,
                                                        .size = style_.textSize,
                                                        .alignment = Qt::AlignHCenter});
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            layout->addWidget(text);
            layout->addWidget(new VexoButton({.text = u"Повторить"_s,
                                              .onPressed = [this] { controller_->refresh().ignore(); },
                                              .variant = VexoButtonVariant::secondary,
                                              .key = u"client-supervisor-outbound-campaigns-retry"_s}),
                              0, Qt::AlignHCenter);
            layout->addStretch(1);
            showBody(error);
            shownBody_ = Body::error;
            return;
        }
        const QString text =
            state.search.trimmed().isEmpty() ? u"Исходящие кампании не найдены"_s : u"Нет совпадений"_s;
        if (shownBody_ == Body::empty && shownEmptyText_ == text) return;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        auto *empty = new ClientSupervisorTextBlock({.text = text,
                                                     .size = style_.textSize,
                                                     .color = &VexoColorScheme::textSecondary,
                                                     .alignment = Qt::AlignHCenter,
                                                     .key = u"client-supervisor-outbound-campaigns-empty"_s});
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(empty, 0, Qt::AlignVCenter);
        showBody(holder);
        shownBody_ = Body::empty;
        shownEmptyText_ = text;
        return;
    }
    const auto sortColumn = clientSupervisorOutboundCampaignSortColumn(state.sort);
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = int(rows_.size()),
        .rowBuilder = [this](int index) { return row(index); },
        .rowHeight = style_.rowHeight,
        .headerHeight = style_.headerRowHeight,
        .sortColumnKey = sortColumn,
        .sortDirection = sortColumn ? std::optional(state.ascending ? VexoDataTableSortDirection::ascending
                                                                    : VexoDataTableSortDirection::descending)
                                    : std::nullopt,
        .sortCycle = VexoDataTableSortCycle::threeState,
        .onSort =
            [this](const QString &key, VexoDataTableSortDirection direction) {
                if (const auto sort = clientSupervisorOutboundCampaignSortOfColumn(key))
                    controller_->setSort(*sort, direction == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->clearSort(); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .key = tableKey};
    if (shownBody_ == Body::table && table_ != nullptr) {
        table_->setProps(std::move(props));
        return;
    }
    table_ = new VexoDataTable(std::move(props));
    showBody(table_);
    shownBody_ = Body::table;
}

void ClientSupervisorOutboundCampaignsListPage::showBody(QWidget *content) {
    if (bodyContent_ != nullptr) {
        // A press in the old body (a retry) may still be running.
        bodyContent_->hide();
        bodyContent_->deleteLater();
    }
    bodyContent_ = content;
    content->setParent(body_);
    body_->layout()->addWidget(content);
    content->show();
}

VexoDataTableRow ClientSupervisorOutboundCampaignsListPage::row(int index) const {
    const ClientSupervisorOutboundCampaignRow &campaign = rows_[index];
    const SupervisorOutboundCampaignSummary &summary = campaign.summary();
    const QString id = summary.outboundId();
    const bool started = summary.active();
    VexoDataTableRow row{
        .key = rowKeyPrefix + id,
        .onPressed = [page = const_cast<ClientSupervisorOutboundCampaignsListPage *>(this),
                      id] { page->open(id); },
        .semanticLabel = u"Открыть кампанию "_s + campaign.title() + u". "_s + statusText(started)};
    row.cells.insert(
        u"title"_s, VexoDataTableWidgetCell{[started, title = campaign.title(), id, style = style_] {
            auto *cell = new TitleCell(style.rowHeight - 1);
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(style.titleInset);
            auto *bar = new StatusBar(started, style.statusBarWidth, style.statusBarInset);
            bar->setObjectName(u"client-supervisor-outbound-campaign-status-"_s + id);
            bar->setToolTip(statusText(started));
            line->addWidget(bar);
            line->addWidget(new VexoDataTableTextCell({.text = title, .textAlign = Qt::AlignLeft}), 1);
            return cell;
        }});
    const auto count = [](int value) { return VexoDataTableNumericCell{.text = QString::number(value)}; };
    row.cells.insert(u"percent"_s,
                     VexoDataTableNumericCell{
                         .text = clientSupervisorOutboundCampaignPercentText(campaign.completedPercent())});
    row.cells.insert(u"waiting"_s, count(summary.customersWaiting()));
    row.cells.insert(u"completed"_s, count(summary.customersCompleted()));
    row.cells.insert(u"total"_s, count(summary.customersTotal()));
    row.cells.insert(u"task"_s,
                     VexoDataTableTextCell::Props{.text = campaign.taskTitle(), .textAlign = Qt::AlignLeft});
    row.cells.insert(u"active"_s, count(summary.agentsActive()));
    row.cells.insert(u"paused"_s, count(summary.agentsPaused()));
    row.cells.insert(u"absent"_s, count(campaign.agentsAbsent()));
    row.cells.insert(u"noCalls"_s, count(summary.agentsNoCalls()));
    return row;
}

void ClientSupervisorOutboundCampaignsListPage::open(const QString &campaignId) {
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    if (auto onOpen = props_.onOpen) onOpen(campaignId);
}

}  // namespace vexo
