#include "vexo_ui/filters/vexo_date_range_picker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_toolkit_button.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/filters/vexo_time_text.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

constexpr int kDaysPerWeek = 7;

const std::array<QString, 12> &monthNames() {
    static const std::array<QString, 12> names = {
        QStringLiteral("январь"),  QStringLiteral("февраль"), QStringLiteral("март"),
        QStringLiteral("апрель"),  QStringLiteral("май"),     QStringLiteral("июнь"),
        QStringLiteral("июль"),    QStringLiteral("август"),  QStringLiteral("сентябрь"),
        QStringLiteral("октябрь"), QStringLiteral("ноябрь"),  QStringLiteral("декабрь")};
    return names;
}

QDate mondayOnOrBefore(const QDate &day) {
    return day.addDays(1 - day.dayOfWeek());
}
QDate firstOfMonth(const QDate &day) {
    return QDate(day.year(), day.month(), 1);
}
int weeksBetween(const QDate &from, const QDate &to) {
    return static_cast<int>(std::floor(static_cast<double>(from.daysTo(to)) / kDaysPerWeek));
}

std::optional<QDate> toDate(const std::optional<DateTime> &value) {
    if (!value) return std::nullopt;
    const DateTime day = dateOnly(*value);
    return QDate(day.year(), day.month(), day.day());
}
std::optional<DateTime> toDateTime(const std::optional<QDate> &day) {
    if (!day) return std::nullopt;
    return DateTime::local(day->year(), day->month(), day->day());
}

QString dayKey(const QString &prefix, const QDate &day) {
    return prefix + QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

}  // namespace

QString vexoDateText(const QDate &date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString vexoMonthTitle(const QDate &date) {
    return monthNames()[static_cast<std::size_t>(date.month() - 1)] + QLatin1Char(' ') +
           QString::number(date.year()) + QStringLiteral(" г.");
}

std::optional<QString> vexoDateRangeText(const std::optional<ClientDateRangeFilterValue> &value) {
    if (!value || value->isEmpty()) return std::nullopt;
    const std::optional<QDate> start = toDate(value->start());
    const std::optional<QDate> end = toDate(value->end());
    if (start && end && *start == *end) return vexoDateText(*start);
    const auto text = [](const std::optional<QDate> &day) {
        return day ? vexoDateText(*day) : QStringLiteral("Не выбрано");
    };
    return text(start) + QStringLiteral(" — ") + text(end);
}

// One day, announced as a button labelled with its date and enabled when it can be picked (a
// disabled one swallows presses); it takes no focus. The band and the circle have keyed marker
// widgets of their own so that they can be found; the cell paints them.
class CompactDateRangeCalendar::Cell : public QAbstractButton {
public:
    Cell(CompactDateRangeCalendar *calendar, QWidget *parent) : QAbstractButton(parent), calendar_(calendar) {
        setFocusPolicy(Qt::NoFocus);
    }

    void setDay(const QDate &day) {
        day_ = day;
        setObjectName(dayKey(QStringLiteral("vexo-date-range-day-"), day));
        setAccessibleName(vexoDateText(day));
        refresh();
    }

    void refresh() {
        const Props &props = calendar_->props_;
        const bool selectable = calendar_->selectable(day_);
        const bool isStart = props.start && *props.start == day_;
        const bool isEnd = props.end && *props.end == day_;
        const bool single = isStart && isEnd;
        const bool inRange = props.start && props.end && day_ >= *props.start && day_ <= *props.end;
        setCursor(selectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setEnabled(selectable);
        selectable_ = selectable;
        isStart_ = isStart;
        isEnd_ = isEnd;
        band_ = inRange && !single;
        circle_ = isStart || isEnd;
        today_ = day_ == calendar_->now_;
        inMonth_ = day_.month() == calendar_->month_.month();
        syncKeyed(band_, bandWidget_, QStringLiteral("vexo-date-range-band-"));
        syncKeyed(circle_, circleWidget_, QStringLiteral("vexo-date-range-selection-"));
        update();
    }

    QDate day() const { return day_; }
    bool selectable() const { return selectable_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const VexoDateRangeStyle &style = calendar_->style_;
        const VexoThemeData &theme = calendar_->theme_.data();
        const VexoColorScheme &colors = theme.colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const qreal inset = std::max(0.0, (box.width() - style.circle) / 2.0);
        const qreal radius = style.circle / 2.0;
        if (band_) {
            qreal left = box.left();
            qreal right = box.right() + 1;
            if (isStart_) left += inset;
            if (isEnd_) right -= inset;
            const QRectF band(left, box.top() + style.bandInset, right - left,
                              box.height() - 2 * style.bandInset);
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            // Rounded only at the circle's edges, so that neighbouring cells join into one band.
            path.addRoundedRect(band, radius, radius);
            if (!isStart_) path.addRect(band.adjusted(0, 0, -band.width() / 2, 0));
            if (!isEnd_) path.addRect(band.adjusted(band.width() / 2, 0, 0, 0));
            painter.fillPath(path, withAlpha(colors.accent, style.bandAlpha));
        }
        const QPointF centre = box.center() + QPointF(0.5, 0.5);
        if (circle_) {
            painter.setPen(QPen(colors.accent, 1));
            painter.setBrush(withAlpha(colors.accent, style.selectionAlpha));
            painter.drawEllipse(centre, radius - 0.5, radius - 0.5);
        } else if (today_) {
            painter.setPen(QPen(colors.accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, style.todayRing / 2.0 - 0.5, style.todayRing / 2.0 - 0.5);
        }
        QColor color = colors.textMuted;
        if (!selectable_) {
            color = withAlpha(colors.textMuted, style.disabledAlpha);
        } else if (inMonth_) {
            color = colors.textPrimary;
        }
        VexoTextStyle text = theme.toolkitTheme().typography().body;
        text.pixelSize = style.dayPixelSize;
        painter.setFont(text.font());
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(day_.day()));
    }

    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || !selectable_ ||
            !rect().contains(event->position().toPoint()))
            return;
        invokeCallback(calendar_->props_.onSelect, day_);
    }

private:
    // An empty marker widget under the cell's own painting, there for its key.
    void syncKeyed(bool shown, QWidget *&widget, const QString &prefix) {
        if (!shown) {
            delete widget;
            widget = nullptr;
            return;
        }
        if (!widget) {
            widget = new QWidget(this);
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget->setGeometry(rect());
            widget->show();
        }
        widget->setObjectName(dayKey(prefix, day_));
    }
    void resizeEvent(QResizeEvent *) override {
        if (bandWidget_) bandWidget_->setGeometry(rect());
        if (circleWidget_) circleWidget_->setGeometry(rect());
    }

    CompactDateRangeCalendar *calendar_;
    QDate day_;
    bool selectable_ = false;
    bool isStart_ = false;
    bool isEnd_ = false;
    bool band_ = false;
    bool circle_ = false;
    bool today_ = false;
    bool inMonth_ = false;
    QWidget *bandWidget_ = nullptr;
    QWidget *circleWidget_ = nullptr;
};

class CompactDateRangeCalendar::Row : public QWidget {
public:
    Row(CompactDateRangeCalendar *calendar, int index, QWidget *parent) : QWidget(parent) {
        const QDate monday = calendar->firstRowDate_.addDays(static_cast<qint64>(index) * kDaysPerWeek);
        for (int i = 0; i < kDaysPerWeek; ++i) {
            auto *cell = new Cell(calendar, this);
            cell->setDay(monday.addDays(i));
            cells_.push_back(cell);
        }
    }
    void refresh() {
        for (Cell *cell : cells_) cell->refresh();
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        const int count = static_cast<int>(cells_.size());
        for (int i = 0; i < count; ++i) {
            const int left = width() * i / count;
            const int right = width() * (i + 1) / count;
            cells_[static_cast<std::size_t>(i)]->setGeometry(left, 0, right - left, height());
        }
    }

private:
    std::vector<Cell *> cells_;
};

// The viewport of the rows: clips them, and turns the wheel into whole rows.
class CompactDateRangeCalendar::Grid : public QWidget {
public:
    explicit Grid(CompactDateRangeCalendar *calendar) : QWidget(calendar), calendar_(calendar) {
        setObjectName(QStringLiteral("vexo-date-range-calendar-scroll"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void wheelEvent(QWheelEvent *event) override {
        const int delta = event->angleDelta().y();
        if (delta == 0) return QWidget::wheelEvent(event);
        event->accept();
        // The hand on the wheel wins over a month jump still under way.
        if (calendar_->animation_) calendar_->animation_->stop();
        const int rows = delta > 0 ? -std::max(1, delta / 120) : std::max(1, -delta / 120);
        const int rowHeight = calendar_->style_.rowHeight;
        const double top = std::round(calendar_->offset_ / rowHeight);
        calendar_->jumpTo((top + rows) * rowHeight);
    }
    void resizeEvent(QResizeEvent *) override { calendar_->layoutRows(); }

private:
    CompactDateRangeCalendar *calendar_;
};

CompactDateRangeCalendar::CompactDateRangeCalendar(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-date-range-calendar"));
    if (props_.today) {
        now_ = *props_.today;
    } else {
        const DateTime now = async::Scheduler::current().now().toLocal();
        now_ = QDate(now.year(), now.month(), now.day());
    }
    firstRowDate_ = mondayOnOrBefore(QDate(now_.year() - 100, 1, 1));
    const QDate last = props_.lastDate.value_or(QDate(now_.year() + 100, 12, 31));
    const QDate lastMonday = mondayOnOrBefore(firstOfMonth(last));
    // A lastDate before the grid's first month would leave fewer rows than the view shows: the
    // grid keeps the six rows from its first Monday, none of whose days can be picked then.
    rowCount_ = std::max(style_.visibleRows, weeksBetween(firstRowDate_, lastMonday.addDays(35)) + 1);
    month_ = firstOfMonth(props_.start.value_or(now_));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(style_.headerHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("vexo-date-range-calendar-title"));
    headerRow->addWidget(title_, 1);
    previous_ = new VexoIconButton({.glyph = VexoIcon::chevronUp,
                                    .iconSize = style_.chevronSize,
                                    .tooltip = QStringLiteral("Предыдущий месяц"),
                                    .onPressed = [this] { previousMonth(); },
                                    .key = QStringLiteral("vexo-date-range-calendar-previous")},
                                   header);
    next_ = new VexoIconButton({.glyph = VexoIcon::chevronDown,
                                .iconSize = style_.chevronSize,
                                .tooltip = QStringLiteral("Следующий месяц"),
                                .onPressed = [this] { nextMonth(); },
                                .key = QStringLiteral("vexo-date-range-calendar-next")},
                               header);
    headerRow->addWidget(previous_);
    headerRow->addWidget(next_);
    column->addWidget(header);

    auto *weekdays = new QWidget(this);
    weekdays->setFixedHeight(style_.weekdayHeight);
    auto *weekdayRow = new QHBoxLayout(weekdays);
    weekdayRow->setContentsMargins(0, 0, 0, 0);
    weekdayRow->setSpacing(0);
    for (const char *name : {"пн", "вт", "ср", "чт", "пт", "сб", "вс"}) {
        auto *label = new QLabel(QString::fromUtf8(name), weekdays);
        label->setAlignment(Qt::AlignCenter);
        weekdayRow->addWidget(label, 1);
        weekdays_.push_back(label);
    }
    column->addWidget(weekdays);

    grid_ = new Grid(this);
    grid_->setFixedHeight(style_.rowHeight * style_.visibleRows);
    column->addWidget(grid_);

    // 304 px asked for; the panel's border leaves a little less, and the columns share what there is.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTheme();
    offset_ = std::clamp(offsetOfMonth(month_), 0.0, maxOffset());
    refreshHeader();
    layoutRows();
}

CompactDateRangeCalendar::~CompactDateRangeCalendar() = default;

QWidget *CompactDateRangeCalendar::grid() const {
    return grid_;
}

void CompactDateRangeCalendar::setProps(Props props) {
    props_ = std::move(props);
    for (auto &[index, row] : rows_) row->refresh();
}

bool CompactDateRangeCalendar::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void CompactDateRangeCalendar::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    const VexoTextStyle strong = theme.toolkitTheme().typography().bodyStrong.withColor(colors.textPrimary);
    title_->setFont(strong.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, strong.color);
    title_->setPalette(palette);
    VexoTextStyle weekday = theme.toolkitTheme().typography().body.withColor(colors.textMuted);
    weekday.pixelSize = style_.weekdayPixelSize;
    weekday.weight = QFont::DemiBold;
    for (QLabel *label : weekdays_) {
        label->setFont(weekday.font());
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, weekday.color);
        label->setPalette(labelPalette);
    }
    update();
}

QString CompactDateRangeCalendar::title() const {
    return vexoMonthTitle(month_);
}

bool CompactDateRangeCalendar::nextEnabled() const {
    return !props_.lastDate || month_ < firstOfMonth(*props_.lastDate);
}

bool CompactDateRangeCalendar::selectable(const QDate &day) const {
    return !props_.lastDate || day <= *props_.lastDate;
}

double CompactDateRangeCalendar::maxOffset() const {
    return static_cast<double>(std::max(0, rowCount_ - style_.visibleRows)) * style_.rowHeight;
}

double CompactDateRangeCalendar::offsetOfMonth(const QDate &month) const {
    const int row = weeksBetween(firstRowDate_, mondayOnOrBefore(firstOfMonth(month)));
    const int clamped =
        rowCount_ <= style_.visibleRows ? 0 : std::clamp(row, 0, rowCount_ - style_.visibleRows);
    return static_cast<double>(clamped) * style_.rowHeight;
}

void CompactDateRangeCalendar::jumpTo(double offset) {
    const double next = std::clamp(offset, 0.0, maxOffset());
    if (next == offset_) return;
    offset_ = next;
    layoutRows();
    handleScroll();
}

void CompactDateRangeCalendar::animateTo(double offset) {
    animationFrom_ = offset_;
    animationTo_ = std::clamp(offset, 0.0, maxOffset());
    if (animationTo_ == animationFrom_) {
        if (animation_) animation_->stop();
        return;
    }
    animation_ = std::make_unique<VexoAnimation>(
        async::Scheduler::current(), std::chrono::milliseconds(style_.monthJumpMs), VexoCurve::easeInOut,
        [this] { jumpTo(animationFrom_ + (animationTo_ - animationFrom_) * animation_->value()); });
    animation_->start();
}

void CompactDateRangeCalendar::previousMonth() {
    animateTo(offsetOfMonth(month_.addMonths(-1)));
}

void CompactDateRangeCalendar::nextMonth() {
    if (!nextEnabled()) return;
    animateTo(offsetOfMonth(month_.addMonths(1)));
}

void CompactDateRangeCalendar::handleScroll() {
    const int top = static_cast<int>(std::lround(offset_ / style_.rowHeight));
    const QDate reference = firstRowDate_.addDays(static_cast<qint64>(top + 2) * kDaysPerWeek + 3);
    const QDate month = firstOfMonth(reference);
    if (month == month_) return;
    month_ = month;
    refreshHeader();
    for (auto &[index, row] : rows_) row->refresh();
}

void CompactDateRangeCalendar::refreshHeader() {
    title_->setText(title());
    next_->setEnabled(nextEnabled());
}

void CompactDateRangeCalendar::layoutRows() {
    const int rowHeight = style_.rowHeight;
    const int first = static_cast<int>(std::floor(offset_ / rowHeight));
    const int last =
        std::min(rowCount_ - 1, static_cast<int>(std::ceil((offset_ + grid_->height()) / rowHeight)) - 1);
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it->first < first || it->first > last) {
            delete it->second;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = std::max(0, first); index <= last; ++index) {
        Row *&row = rows_[index];
        if (!row) {
            row = new Row(this, index, grid_);
            ++rowsBuilt_;
            row->show();
        }
        row->setGeometry(0, static_cast<int>(std::lround(index * rowHeight - offset_)), grid_->width(),
                         rowHeight);
    }
}

QSize CompactDateRangeCalendar::minimumSizeHint() const {
    return {style_.circle * kDaysPerWeek, sizeHint().height()};
}

QSize CompactDateRangeCalendar::sizeHint() const {
    return {style_.calendarWidth,
            style_.headerHeight + style_.weekdayHeight + style_.rowHeight * style_.visibleRows};
}

DateRangeFlyout::DateRangeFlyout(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-date-range-flyout"));
    if (props_.value) {
        start_ = toDate(props_.value->start());
        end_ = toDate(props_.value->end());
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    calendar_ = new CompactDateRangeCalendar({.start = start_,
                                              .end = end_,
                                              .lastDate = props_.lastDate,
                                              .onSelect = [this](const QDate &day) { selectDate(day); },
                                              .today = props_.today},
                                             this);
    column->addWidget(calendar_);
    column->addSpacing(style_.gap);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("vexo-date-range-summary"));
    summary_->setAlignment(Qt::AlignCenter);
    column->addWidget(summary_);
    column->addSpacing(style_.actionsGap);
    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(style_.actionsGap);
    auto *cancelText = new QLabel(QStringLiteral("Отмена"));
    cancelText->setAlignment(Qt::AlignCenter);
    auto *cancel = new VexoToolkitButton({.content = cancelText,
                                          .onPressed = [this] { invokeCallback(props_.onCancel); },
                                          .height = 32,
                                          .key = QStringLiteral("vexo-date-range-cancel")},
                                         this);
    apply_ = new VexoButton({.text = QStringLiteral("Применить"),
                             .onPressed =
                                 [this] {
                                     if (!start_ || !end_) return;
                                     invokeCallback(
                                         props_.onApply,
                                         ClientDateRangeFilterValue(toDateTime(start_), toDateTime(end_)));
                                 },
                             .variant = VexoButtonVariant::primary,
                             .expand = true,
                             .key = QStringLiteral("vexo-date-range-apply")},
                            this);
    actions->addWidget(cancel, 1);
    actions->addWidget(apply_, 1);
    column->addLayout(actions);
    applyTheme();
    refresh();
}

bool DateRangeFlyout::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void DateRangeFlyout::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextStyle text =
        theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textMuted);
    summary_->setFont(text.font());
    QPalette palette = summary_->palette();
    palette.setColor(QPalette::WindowText, text.color);
    summary_->setPalette(palette);
}

QString DateRangeFlyout::summary() const {
    const auto text = [](const std::optional<QDate> &day) {
        return day ? vexoDateText(*day) : QStringLiteral("Не выбрано");
    };
    return text(start_) + QStringLiteral(" — ") + text(end_);
}

void DateRangeFlyout::selectDate(const QDate &day) {
    if (awaitingEnd_ && start_) {
        if (day < *start_) {
            end_ = start_;
            start_ = day;
        } else {
            end_ = day;
        }
        awaitingEnd_ = false;
    } else {
        start_ = day;
        end_ = day;
        awaitingEnd_ = true;
    }
    refresh();
}

void DateRangeFlyout::refresh() {
    summary_->setText(summary());
    apply_->setEnabled(start_.has_value() && end_.has_value());
    auto props = calendar_->props();
    props.start = start_;
    props.end = end_;
    calendar_->setProps(std::move(props));
}

VexoDateRangePickerField::VexoDateRangePickerField(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    picker_ = new PickerButton({.label = props_.label,
                                .valueText = vexoDateRangeText(props_.value),
                                .onPressed = [this] { open(); },
                                .icon = VexoIcon::calendar},
                               this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VexoDateRangePickerField::setProps(Props props) {
    props_ = std::move(props);
    picker_->setProps({.label = props_.label,
                       .valueText = vexoDateRangeText(props_.value),
                       .onPressed = [this] { open(); },
                       .icon = VexoIcon::calendar});
    updateGeometry();
}

DateRangeFlyout *VexoDateRangePickerField::flyout() {
    return flyoutController_.controller().isOpen() ? flyout_.data() : nullptr;
}

void VexoDateRangePickerField::open() {
    flyoutController_.open(
        picker_->button(),
        [this]() -> QWidget * {
            auto *content = new DateRangeFlyout(
                {.value = props_.value,
                 .lastDate = toDate(props_.lastDate),
                 .onCancel = [this] { flyoutController_.dismiss(); },
                 .onApply =
                     [this](const ClientDateRangeFilterValue &value) { flyoutController_.close(value); }});
            flyout_ = content;
            return new VexoFlyoutPanel({.title = QStringLiteral("Выберите дату или период"),
                                        .content = content,
                                        .width = style_.flyoutWidth,
                                        .key = QStringLiteral("vexo-date-range-flyout-panel")});
        },
        [this](const ClientDateRangeFilterValue &value) { invokeCallback(props_.onChanged, value); });
}

QSize VexoDateRangePickerField::sizeHint() const {
    return picker_->sizeHint();
}
QSize VexoDateRangePickerField::minimumSizeHint() const {
    return picker_->minimumSizeHint();
}

void VexoDateRangePickerField::resizeEvent(QResizeEvent *) {
    picker_->setGeometry(rect());
}

}  // namespace vexo
