#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaigns_list_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 nameCellPaints = 0;

VexoDataTableColumn counterColumn(const char *key, const char *title, const char *group,
                                  const ClientSupervisorInboundCampaignsListStyle &style) {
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

// A warning bar: the explanation and a "Повторить" link beside it.
QWidget *warningBar(const QString &title, const QString &text, const QString &key,
                    std::function<void()> retry, const ClientSupervisorInboundCampaignsListStyle &style,
                    QWidget *parent) {
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto *explanation = new ClientSupervisorTextBlock({.text = text, .size = style.textSize});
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

// Takes the column's whole width and the row's height.
class CellHolder : public QWidget {
public:
    explicit CellHolder(int height) : height_(height) {}
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }

private:
    int height_;
};

}  // namespace

InboundCampaignNameCell::InboundCampaignNameCell(const ClientSupervisorInboundCampaignRow &row,
                                                 const ClientSupervisorInboundCampaignsListStyle &style,
                                                 QWidget *parent)
    : QWidget(parent),
      title_(row.titleText()),
      campaignAvailable_(row.campaignAvailable()),
      queueAvailable_(row.queueAvailable()),
      style_(style) {
    setObjectName(keyPrefix + row.summary().inboundId());
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (const auto &notifier = row.waitingCalls()) {
        count_ = notifier->value();
        notifier->changes().listen(lifetime_, [this](const int &count) { setCount(count); });
    }
    setToolTip(tooltipText());
}

InboundCampaignNameCell::~InboundCampaignNameCell() {
    lifetime_.end();
}

qint64 InboundCampaignNameCell::paintCount() {
    return nameCellPaints;
}

QString InboundCampaignNameCell::queueLine() const {
    return u"Очередь (%1)"_s.arg(count_);
}

QString InboundCampaignNameCell::tooltipText() const {
    QStringList lines{u"В очереди ожидают %1 звонков"_s.arg(count_)};
    if (!campaignAvailable_) lines.append(u"Кампания недоступна в справочнике"_s);
    if (!queueAvailable_) lines.append(u"Групповой номер недоступен в справочнике"_s);
    return lines.join(u'\n');
}

void InboundCampaignNameCell::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    setToolTip(tooltipText());
    update();
}

QSize InboundCampaignNameCell::sizeHint() const {
    return {QWIDGETSIZE_MAX, style_.rowHeight - 1};
}

QSize InboundCampaignNameCell::minimumSizeHint() const {
    return {0, style_.rowHeight - 1};
}

bool InboundCampaignNameCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void InboundCampaignNameCell::paintEvent(QPaintEvent *) {
    ++nameCellPaints;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VexoColorScheme &colors = theme_.data().colorScheme();
    const bool emphasis = emphasised();
    const QRectF frame = QRectF(rect()).adjusted(1, 3, -1, -3);
    if (emphasis) {
        QPen pen(colors.accent, style_.emphasisBorder);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal half = style_.emphasisBorder / 2.0;
        painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), style_.emphasisRadius,
                                style_.emphasisRadius);
    }
    const QRect text = frame.toRect().adjusted(style_.nameInset, 2, -style_.nameInset, -2);
    QFont titleFont = font();
    titleFont.setPixelSize(style_.textSize);
    if (emphasis) titleFont.setWeight(QFont::DemiBold);
    QFont lineFont = font();
    lineFont.setPixelSize(style_.queueLineSize);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const int total = titleMetrics.height() + lineMetrics.height();
    const int top = text.top() + std::max(0, (text.height() - total) / 2);
    painter.setFont(titleFont);
    painter.setPen(emphasis ? colors.accent : colors.textPrimary);
    painter.drawText(QRect(text.left(), top, text.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, text.width()));
    painter.setFont(lineFont);
    painter.setPen(emphasis ? colors.accent : colors.textSecondary);
    painter.drawText(QRect(text.left(), top + titleMetrics.height(), text.width(), lineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(queueLine(), Qt::ElideRight, text.width()));
}

std::vector<VexoDataTableColumn> ClientSupervisorInboundCampaignsListPage::columns() {
    const ClientSupervisorInboundCampaignsListStyle style;
    return {
        {.key = u"title"_s,
         .title = u"Кампании"_s,
         .alignment = VexoDataTableAlignment::start,
         .flex = 3,
         .minWidth = double(style.titleMinWidth),
         .padding = {0, 0, style.cellInset, 0},
         .sortable = true},
        counterColumn("lost", "Потерянные", "Вызовы", style),
        counterColumn("successful", "Успешные", "Вызовы", style),
        {.key = u"queue"_s,
         .title = u"Груп. номер"_s,
         .alignment = VexoDataTableAlignment::start,
         .flex = 2,
         .minWidth = double(style.queueMinWidth),
         .padding = {style.cellInset, 0, style.cellInset, 0},
         .sortable = true},
        counterColumn("active", "Активны", "Агенты", style),
        counterColumn("paused", "На паузе", "Агенты", style),
        counterColumn("absent", "Отсутствуют", "Агенты", style),
    };
}

ClientSupervisorInboundCampaignsListPage::ClientSupervisorInboundCampaignsListPage(Props props,
                                                                                   QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-inbound-campaigns-list-page"_s);
    controller_ = std::make_unique<ClientSupervisorInboundCampaignsListController>(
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
    auto *title = new ClientSupervisorTextBlock({.text = u"Входящие кампании"_s,
                                                 .size = style_.titleSize,
                                                 .weight = style_.titleWeight,
                                                 .key = titleKey});
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title->setFixedHeight(style_.headerHeight);
    header->addWidget(title, 1);
    auto *search =
        new VexoTextInput({.controller = &search_,
                           .placeholder = u"Имя кампании или задачи"_s,
                           .semanticLabel = u"Поиск входящих кампаний"_s,
                           .prefixGlyph = VexoIcon::search,
                           .onChanged = [this](const QString &text) { controller_->setSearch(text); }},
                          this);
    search->setObjectName(searchKey);
    search->setFixedWidth(style_.searchWidth);
    header->addWidget(search, 0, Qt::AlignVCenter);
    column->addLayout(header);

    progress_ = new VexoProgressBar(
        {.height = style_.progressHeight, .key = u"client-supervisor-inbound-campaigns-progress"_s}, this);
    column->addWidget(progress_);
    column->addSpacing(style_.sectionGap);

    warning_ = warningBar(
        u"Не удалось обновить кампании"_s, u"Показан последний сохранённый снимок."_s,
        u"client-supervisor-inbound-campaigns-warning"_s, [this] { controller_->refresh().ignore(); }, style_,
        this);
    column->addWidget(warning_);
    queueWaitsWarning_ = warningBar(
        u"Нет живых данных об очередях"_s,
        u"Кампании доступны, но количество ожидающих звонков временно не обновляется."_s,
        queueWaitsFailureKey, [this] { controller_->restartQueueWaits(); }, style_, this);
    column->addWidget(queueWaitsWarning_);

    body_ = new QWidget(this);
    body_->setObjectName(bodyKey);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(body_, 1);

    auto *leading = new QWidget;
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(style_.connectingGap);
    connecting_ = new QWidget;
    connecting_->setObjectName(u"client-supervisor-inbound-queue-waits-connecting"_s);
    auto *connectingRow = new QHBoxLayout(connecting_);
    connectingRow->setContentsMargins(0, 0, 0, 0);
    connectingRow->setSpacing(style_.connectingGap);
    connectingRow->addWidget(new VexoProgressRing({.size = style_.connectingRingSize}));
    connectingRow->addWidget(new ClientSupervisorTextBlock({.text = u"Подключение к очередям…"_s,
                                                            .size = style_.textSize,
                                                            .color = &VexoColorScheme::textSecondary}));
    leadingRow->addWidget(connecting_);
    leadingRow->addStretch(1);
    count_ = new ClientSupervisorTextBlock({.text = u"Кампаний: 0"_s,
                                            .size = style_.textSize,
                                            .color = &VexoColorScheme::textSecondary,
                                            .key = u"client-supervisor-inbound-campaigns-count"_s});
    leadingRow->addWidget(count_);
    refreshBar_ = new VexoRefreshBar({.onRefresh = [this] { controller_->refresh().ignore(); },
                                      .leading = leading,
                                      .refreshTooltip = u"Обновить входящие кампании"_s},
                                     this);
    column->addWidget(refreshBar_);

    controller_->states().listen(
        lifetime_, [this](const ClientSupervisorInboundCampaignsListState &state) { render(state); });
    render(controller_->state());
    controller_->start().ignore();
}

ClientSupervisorInboundCampaignsListPage::~ClientSupervisorInboundCampaignsListPage() {
    lifetime_.end();
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    // The table's cells follow the rows' counts: they go before the controller closes them.
    delete bodyContent_;
    bodyContent_ = nullptr;
    controller_->dispose();
}

void ClientSupervisorInboundCampaignsListPage::render(
    const ClientSupervisorInboundCampaignsListState &state) {
    rows_ = state.rows;
    if (search_.text() != state.search) search_.setText(state.search);
    const bool busy = state.loading || state.refreshing;
    progress_->setVisible(busy);
    warning_->setVisible(state.failure.has_value() && !state.rows.isEmpty());
    queueWaitsWarning_->setVisible(state.queueWaitsRecoveryExhausted);
    connecting_->setVisible(state.queueWaitsConnecting);
    renderBody(state);
    count_->setProps({.text = u"Кампаний: %1"_s.arg(state.rows.size()),
                      .size = style_.textSize,
                      .color = &VexoColorScheme::textSecondary,
                      .key = u"client-supervisor-inbound-campaigns-count"_s});
    VexoRefreshBar::Props bar = refreshBar_->props();
    bar.lastRefreshedAt = state.updatedAt;
    bar.refreshing = busy;
    refreshBar_->setProps(std::move(bar));
}

void ClientSupervisorInboundCampaignsListPage::renderBody(
    const ClientSupervisorInboundCampaignsListState &state) {
    if (state.rows.isEmpty()) {
        table_ = nullptr;
        if (state.loading) {
            if (shownBody_ == Body::ring) return;
            auto *holder = new QWidget;
            auto *layout = new QVBoxLayout(holder);
            layout->addWidget(new VexoProgressRing({.size = style_.ringSize,
                                                    .key = u"client-supervisor-inbound-campaigns-ring"_s}),
                              0, Qt::AlignCenter);
            showBody(holder);
            shownBody_ = Body::ring;
            return;
        }
        if (state.failure) {
            if (shownBody_ == Body::error) return;
            auto *error = new QWidget;
            error->setObjectName(u"client-supervisor-inbound-campaigns-error"_s);
            auto *layout = new QVBoxLayout(error);
            layout->setSpacing(style_.errorGap);
            layout->addStretch(1);
            layout->addWidget(new VexoGlyph({.glyph = VexoIcon::errorBadge, .size = style_.errorIconSize}), 0,
                              Qt::AlignHCenter);
            auto *text = new ClientSupervisorTextBlock({.text = u"Не удалось загрузить входящие кампании"_s,
                                                        .size = style_.textSize,
                                                        .alignment = Qt::AlignHCenter});
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            layout->addWidget(text);
            layout->addWidget(new VexoButton({.text = u"Повторить"_s,
                                              .onPressed = [this] { controller_->refresh().ignore(); },
                                              .variant = VexoButtonVariant::secondary,
                                              .key = u"client-supervisor-inbound-campaigns-retry"_s}),
                              0, Qt::AlignHCenter);
            layout->addStretch(1);
            showBody(error);
            shownBody_ = Body::error;
            return;
        }
        const QString text =
            state.search.trimmed().isEmpty() ? u"Входящие кампании не найдены"_s : u"Нет совпадений"_s;
        if (shownBody_ == Body::empty && shownEmptyText_ == text) return;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        auto *empty = new ClientSupervisorTextBlock({.text = text,
                                                     .size = style_.textSize,
                                                     .color = &VexoColorScheme::textSecondary,
                                                     .alignment = Qt::AlignHCenter,
                                                     .key = u"client-supervisor-inbound-campaigns-empty"_s});
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(empty, 0, Qt::AlignVCenter);
        showBody(holder);
        shownBody_ = Body::empty;
        shownEmptyText_ = text;
        return;
    }
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = int(rows_.size()),
        .rowBuilder = [this](int index) { return row(index); },
        .rowHeight = style_.rowHeight,
        .headerHeight = style_.headerRowHeight,
        .sortColumnKey = clientSupervisorInboundCampaignSortColumn(state.sort),
        .sortDirection =
            state.ascending ? VexoDataTableSortDirection::ascending : VexoDataTableSortDirection::descending,
        .sortCycle = VexoDataTableSortCycle::twoState,
        // The controller decides the direction: the same column toggles, another starts ascending.
        .onSort =
            [this](const QString &key, VexoDataTableSortDirection) {
                if (const auto sort = clientSupervisorInboundCampaignSortOfColumn(key))
                    controller_->setSort(*sort);
            },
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

void ClientSupervisorInboundCampaignsListPage::showBody(QWidget *content) {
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

VexoDataTableRow ClientSupervisorInboundCampaignsListPage::row(int index) const {
    const ClientSupervisorInboundCampaignRow &campaign = rows_[index];
    const SupervisorInboundCampaignSummary &summary = campaign.summary();
    const QString id = summary.inboundId();
    VexoDataTableRow row{.key = rowKeyPrefix + id,
                         .onPressed = [page = const_cast<ClientSupervisorInboundCampaignsListPage *>(this),
                                       id] { page->open(id); },
                         .semanticLabel = u"Открыть кампанию "_s + campaign.titleText()};
    // The table names the cell's outer widget by its slot: the name cell keeps its own key inside.
    row.cells.insert(u"title"_s, VexoDataTableWidgetCell{[campaign, style = style_] {
                         auto *holder = new CellHolder(style.rowHeight - 1);
                         auto *layout = new QHBoxLayout(holder);
                         layout->setContentsMargins(0, 0, 0, 0);
                         layout->addWidget(new InboundCampaignNameCell(campaign, style));
                         return holder;
                     }});
    const auto count = [](int value) { return VexoDataTableNumericCell{.text = QString::number(value)}; };
    row.cells.insert(u"lost"_s, count(summary.callsLost()));
    row.cells.insert(u"successful"_s, count(summary.callsSuccessful()));
    row.cells.insert(u"queue"_s,
                     VexoDataTableTextCell::Props{.text = campaign.queueText(), .textAlign = Qt::AlignLeft});
    row.cells.insert(u"active"_s, count(summary.agentsActive()));
    row.cells.insert(u"paused"_s, count(summary.agentsPaused()));
    row.cells.insert(u"absent"_s, count(campaign.agentsAbsent()));
    return row;
}

void ClientSupervisorInboundCampaignsListPage::open(const QString &campaignId) {
    controller_->saveMemento(vertical_.isAttached() ? vertical_.offset() : 0.0);
    if (auto onOpen = props_.onOpen) onOpen(campaignId);
}

}  // namespace vexo
