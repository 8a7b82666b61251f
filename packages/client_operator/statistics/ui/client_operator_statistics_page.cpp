#include "client_operator/statistics/ui/client_operator_statistics_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>

#include "platform/async/scheduler.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/table/vexo_scroll_area_bar.h"

namespace vexo {

namespace {

// From this width the picker stands beside the title and every table line keeps one line of label.
constexpr int wideWidth = 520;
constexpr int pickerWidth = 320;
constexpr int lineHeight = 26;
constexpr int tallLineHeight = 38;
constexpr int summaryHeight = 24;
constexpr int tallSummaryHeight = 40;
constexpr int headingHeight = 30;
constexpr int indicatorSize = 12;
constexpr int headingIconSize = 14;
constexpr int listBottomInset = 20;

constexpr std::array<OperatorWorkStatus, 6> tableStatuses{
    OperatorWorkStatus::available,  OperatorWorkStatus::onCall,         OperatorWorkStatus::onBreak,
    OperatorWorkStatus::notDisturb, OperatorWorkStatus::postProcessing, OperatorWorkStatus::blocked};

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QLabel *textLabel(const QString &text, const VexoTextStyle &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    styleLabel(label, style);
    return label;
}

// A tinted band with a line below: the head of a table.
class TableHeading final : public QWidget {
public:
    TableHeading(const QString &title, std::optional<char16_t> glyph, const VexoThemeData &theme,
                 QWidget *parent)
        : QWidget(parent),
          background_(theme.colorScheme().surfaceSunken),
          line_(theme.colorScheme().divider) {
        setFixedHeight(headingHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(theme.spacing().xs, 0, theme.spacing().xs, 1);
        row->setSpacing(theme.spacing().xxs);
        const VexoTextTheme &type = theme.toolkitTheme().typography();
        if (glyph) {
            auto *icon = new QLabel(this);
            icon->setPixmap(VexoIcon::pixmap(*glyph, headingIconSize, theme.colorScheme().textSecondary,
                                             devicePixelRatioF()));
            row->addWidget(icon);
        }
        auto *label = textLabel(title, type.bodyStrong.withColor(theme.colorScheme().textPrimary), this);
        label->setWordWrap(true);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line_);
    }

private:
    QColor background_;
    QColor line_;
};

// A label over three parts of the width and its value, right-aligned, over two.
QWidget *tableRow(const QString &label, const QString &value, bool dimmed, int height,
                  const VexoThemeData &theme, QWidget *parent, QWidget *leading = nullptr,
                  QWidget *trailing = nullptr) {
    auto *row = new QWidget(parent);
    row->setFixedHeight(height);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme.spacing().xs, 0, theme.spacing().xs, 0);
    layout->setSpacing(theme.spacing().xs);
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    auto *left = new QHBoxLayout;
    left->setSpacing(theme.spacing().xs);
    if (leading) {
        leading->setParent(row);
        left->addWidget(leading);
    }
    auto *name = textLabel(label, type.body.withColor(colors.textPrimary), row);
    name->setWordWrap(true);
    left->addWidget(name, 1);
    layout->addLayout(left, 3);
    auto *right = new QHBoxLayout;
    right->setSpacing(theme.spacing().xxs);
    right->addStretch(1);
    auto *shown = textLabel(value, type.body.withColor(dimmed ? colors.textMuted : colors.textPrimary), row);
    shown->setObjectName(QStringLiteral("value"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setWordWrap(true);
    right->addWidget(shown);
    if (trailing) {
        trailing->setParent(row);
        right->addWidget(trailing);
    }
    layout->addLayout(right, 2);
    return row;
}

QWidget *statusTable(const OperatorStatisticsSnapshot &snapshot, const DateTime &reference,
                     const VexoThemeData &theme, QWidget *parent) {
    auto *table = new QWidget(parent);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TableHeading(QStringLiteral("История статусов"), std::nullopt, theme, table));
    for (const OperatorWorkStatus status : tableStatuses) {
        const Duration duration = clientOperatorStatusDuration(snapshot, status, reference);
        auto *indicator = new VexoOperatorStatusIndicator({.status = status, .size = indicatorSize});
        indicator->setFixedSize(indicatorSize, indicatorSize);
        QLabel *blocks = nullptr;
        if (status == OperatorWorkStatus::blocked) {
            const QString count = QString::number(snapshot.statuses().blockedCount);
            blocks = textLabel(
                QLatin1Char('(') + count + QLatin1Char(')'),
                theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textSecondary), nullptr);
            blocks->setObjectName(QStringLiteral("client-operator-statistics-blocked-count"));
            blocks->setToolTip(QStringLiteral("Количество блокировок: ") + count);
        }
        QWidget *row = tableRow(VexoOperatorStatusCatalog::labelOf(status),
                                clientOperatorStatisticsDurationText(duration), duration <= Duration::zero(),
                                lineHeight, theme, table, indicator, blocks);
        row->setObjectName(QStringLiteral("client-operator-statistics-status-") + clientEnumName(status));
        column->addWidget(row);
    }
    return table;
}

QWidget *callTable(const ClientOperatorStatisticsRow &row, bool narrow, const VexoThemeData &theme,
                   QWidget *parent) {
    auto *table = new QWidget(parent);
    table->setObjectName(QStringLiteral("client-operator-statistics-table"));
    table->setProperty("title", row.title);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::optional<char16_t> glyph;
    if (row.kind == ClientOperatorStatisticsRowKind::inboundCampaign) glyph = VexoIcon::incoming;
    if (row.kind == ClientOperatorStatisticsRowKind::outboundCampaign) glyph = VexoIcon::external;
    column->addWidget(new TableHeading(row.title, glyph, theme, table));
    const OperatorCallAggregate &figures = row.aggregate;
    const int talkHeight = narrow ? tallLineHeight : lineHeight;
    column->addWidget(tableRow(QStringLiteral("Всего"), QString::number(figures.callTotal),
                               figures.callTotal == 0, lineHeight, theme, table));
    column->addWidget(tableRow(QStringLiteral("Успешных"), QString::number(figures.callSuccessful),
                               figures.callSuccessful == 0, lineHeight, theme, table));
    QWidget *average = tableRow(QStringLiteral("Средняя длительность разговора"),
                                clientOperatorStatisticsDurationText(figures.talkAvg),
                                figures.talkAvg <= Duration::zero(), talkHeight, theme, table);
    average->setObjectName(QStringLiteral("client-operator-statistics-average-talk-row"));
    column->addWidget(average);
    QWidget *total = tableRow(QStringLiteral("Общая длительность"),
                              clientOperatorStatisticsDurationText(figures.talkTotal),
                              figures.talkTotal <= Duration::zero(), talkHeight, theme, table);
    total->setObjectName(QStringLiteral("client-operator-statistics-total-talk-row"));
    column->addWidget(total);
    const bool called = figures.lastCall.has_value();
    column->addWidget(
        tableRow(QStringLiteral("Последний вызов"),
                 called ? clientOperatorStatisticsCallTimeText(*figures.lastCall) : QStringLiteral("-"),
                 !called, lineHeight, theme, table));
    return table;
}

QWidget *separator(const VexoThemeData &theme, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme.colorScheme().divider);
    line->setPalette(palette);
    return line;
}

}  // namespace

ClientOperatorStatisticsPage::ClientOperatorStatisticsPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    const DateTime now = async::Scheduler::current().now();
    std::optional<ClientDateRangeFilterValue> stored;
    std::optional<int> days;
    if (props_.pageState) {
        stored = props_.pageState->read<ClientDateRangeFilterValue>(pageId, QStringLiteral("date-range"));
        days = props_.pageState->read<int>(pageId, QStringLiteral("days"));
    }
    dates_ = normalizeStatisticsRange(stored, days, now);
    controller_ = std::make_unique<ClientOperatorStatisticsController>(
        props_.dependencies.directory, toStatisticsInterval(dates_), props_.onFailure,
        props_.dependencies.statisticsRepository);

    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    header_ = new QWidget(this);
    title_ = textLabel(QStringLiteral("Статистика"), type.title.withColor(theme.colorScheme().textPrimary),
                       header_);
    title_->setObjectName(QStringLiteral("client-operator-statistics-title"));
    picker_ = new VexoDateRangePickerField(
        {.label = QStringLiteral("Дата"),
         .value = dates_,
         .lastDate = now.toLocal(),
         .onChanged = [this](const ClientDateRangeFilterValue &range) { pickDates(range); }},
        header_);
    picker_->setObjectName(QStringLiteral("client-operator-statistics-date-filter"));

    auto *strip = new QWidget(this);
    strip->setFixedHeight(2);
    progress_ = new VexoProgressBar(
        {.height = 2, .key = QStringLiteral("client-operator-statistics-progress")}, strip);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);

    empty_ = textLabel(QStringLiteral("Статистика за выбранный период отсутствует"),
                       type.body.withColor(theme.colorScheme().textSecondary), this);
    empty_->setObjectName(QStringLiteral("client-operator-statistics-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("client-operator-statistics-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The kit's bar, as on every other list of the workspace.
    new VexoScrollAreaBar(list_, scrollBarKey);

    refreshBar_ = new VexoRefreshBar(
        {.onRefresh = [this] { refresh(); }, .refreshTooltip = QStringLiteral("Обновить статистику")}, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(strip);
    column->addSpacing(theme.spacing().xs);
    column->addWidget(empty_, 1);
    column->addWidget(list_, 1);
    column->addWidget(refreshBar_);
    layoutHeader();

    subscription_ = controller_->states().listen([this](const ClientOperatorStatisticsState &) { render(); });
    render();
    controller_->start();
}

ClientOperatorStatisticsPage::~ClientOperatorStatisticsPage() {
    subscription_.cancel().ignore();
    if (props_.pageState) props_.pageState->write(pageId, QStringLiteral("date-range"), dates_);
    controller_->dispose();
}

void ClientOperatorStatisticsPage::pickDates(const std::optional<ClientDateRangeFilterValue> &range) {
    if (!range) return;
    dates_ = *range;
    VexoDateRangePickerField::Props props = picker_->props();
    props.value = dates_;
    picker_->setProps(std::move(props));
    if (!dates_.start() || !dates_.end() || *dates_.end() < *dates_.start()) return;
    controller_->load(toStatisticsInterval(dates_)).ignore();
}

void ClientOperatorStatisticsPage::refresh() {
    if (!dates_.start() || !dates_.end() || *dates_.end() < *dates_.start()) return;
    controller_->load(toStatisticsInterval(dates_)).ignore();
}

bool ClientOperatorStatisticsPage::narrow() const {
    return width() < wideWidth;
}

void ClientOperatorStatisticsPage::layoutHeader() {
    const VexoThemeData &theme = theme_.data();
    delete header_->layout();
    if (narrow()) {
        auto *column = new QVBoxLayout(header_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme.spacing().xs);
        column->addWidget(title_);
        picker_->setMinimumWidth(0);
        picker_->setMaximumWidth(pickerWidth);
        column->addWidget(picker_, 0, Qt::AlignLeft);
    } else {
        auto *row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme.spacing().md);
        row->addWidget(title_, 1);
        picker_->setFixedWidth(pickerWidth);
        row->addWidget(picker_);
    }
}

void ClientOperatorStatisticsPage::render() {
    const ClientOperatorStatisticsState &state = controller_->state();
    // Read anew: the page may have been built before it was placed in its theme's scope.
    const VexoThemeData &theme = VexoTheme::of(this);
    renderedTheme_ = &theme;
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    styleLabel(title_, type.title.withColor(theme.colorScheme().textPrimary));
    styleLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
    progress_->setVisible(state.loading);
    refreshBar_->setProps({.lastRefreshedAt = state.updatedAt,
                           .onRefresh = [this] { refresh(); },
                           .refreshing = state.loading,
                           .refreshTooltip = QStringLiteral("Обновить статистику")});
    empty_->setVisible(!state.snapshot && !state.loading);
    list_->setVisible(state.snapshot.has_value());
    renderedNarrow_ = narrow();
    if (!state.snapshot) {
        delete list_->takeWidget();
        return;
    }
    const int scrolled = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, listBottomInset);
    column->setSpacing(theme.spacing().sm);
    const DateTime reference = state.updatedAt.value_or(async::Scheduler::current().now());
    column->addWidget(statusTable(*state.snapshot, reference, theme, content));
    for (const ClientOperatorStatisticsRow &row : state.rows)
        column->addWidget(callTable(row, renderedNarrow_, theme, content));

    auto *summary = new QWidget(content);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(0);
    summaryColumn->addWidget(separator(theme, summary));
    const Duration outgoing = clientOperatorOutgoingTalkTotal(state.rows);
    QWidget *line = tableRow(QStringLiteral("Суммарная длительность всех исходящих вызовов"),
                             clientOperatorStatisticsDurationText(outgoing), outgoing <= Duration::zero(),
                             renderedNarrow_ ? tallSummaryHeight : summaryHeight, theme, summary);
    summary->setObjectName(QStringLiteral("client-operator-statistics-summary-row"));
    summaryColumn->addWidget(line);
    summaryColumn->addWidget(separator(theme, summary));
    column->addWidget(summary);
    column->addStretch(1);
    delete list_->takeWidget();
    list_->setWidget(content);
    list_->verticalScrollBar()->setValue(scrolled);
}

bool ClientOperatorStatisticsPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientOperatorStatisticsPage::showEvent(QShowEvent *event) {
    // A scope around an ancestor set after the page was built tells the page nothing.
    if (&VexoTheme::of(this) != renderedTheme_) render();
    QWidget::showEvent(event);
}

void ClientOperatorStatisticsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wasNarrow = event->oldSize().width() >= 0 && event->oldSize().width() < wideWidth;
    if (event->oldSize().width() < 0 || wasNarrow != narrow()) layoutHeader();
    if (renderedNarrow_ != narrow()) render();
}

}  // namespace vexo
