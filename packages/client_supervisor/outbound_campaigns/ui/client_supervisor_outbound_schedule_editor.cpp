#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_filter_wrap_layout.h"
#include "vexo_ui/filters/vexo_time_input.h"
#include "vexo_ui/filters/vexo_time_text.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

namespace {

constexpr int minutesPerDay = 24 * 60;

QString timesText(const Interval &interval) {
    return formatScheduleMinutes(interval.startMinute()) + u"–"_s +
           formatScheduleMinutes(interval.endMinute());
}

QColor mixed(const QColor &from, const QColor &towards, double amount) {
    QColor result = from;
    result.setRgbF(float(from.redF() + (towards.redF() - from.redF()) * amount),
                   float(from.greenF() + (towards.greenF() - from.greenF()) * amount),
                   float(from.blueF() + (towards.blueF() - from.blueF()) * amount), from.alphaF());
    return result;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A cell of the intervals table: its column's width, the row's height, content centred.
QWidget *cell(int width, QWidget *content) {
    auto *holder = new QWidget;
    holder->setFixedWidth(width);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents, content == nullptr);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) layout->addWidget(content, 0, Qt::AlignCenter);
    return holder;
}

ClientSupervisorTextBlock *cellText(const QString &text, const ClientSupervisorOutboundScheduleStyle &style,
                                    bool header) {
    auto *block = new ClientSupervisorTextBlock({.text = text,
                                                 .size = style.textSize,
                                                 .weight = header ? style.headerWeight : QFont::Normal,
                                                 .alignment = Qt::AlignHCenter});
    block->setAttribute(Qt::WA_TransparentForMouseEvents);
    return block;
}

// The header row of the intervals table, on the header background with a bottom border.
class IntervalHeaderRow : public QWidget {
public:
    explicit IntervalHeaderRow(const ClientSupervisorOutboundScheduleStyle &style) {
        setObjectName(u"client-supervisor-outbound-schedule-interval-header"_s);
        setFixedHeight(style.rowHeight);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 1);
        row->setSpacing(0);
        row->addWidget(cell(style.timeColumnWidth, cellText(u"Старт"_s, style, true)));
        row->addWidget(cell(style.timeColumnWidth, cellText(u"Стоп"_s, style, true)));
        for (const Day day : clientSupervisorOutboundScheduleDays)
            row->addWidget(cell(style.dayColumnWidth,
                                cellText(clientSupervisorOutboundScheduleDayShortLabel(day), style, true)));
        row->addWidget(cell(style.actionsColumnWidth, nullptr));
        row->addStretch(1);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.fillRect(rect(), colors.surfaceSunken);
        painter.fillRect(QRect(0, height() - 1, width(), 1), colors.divider);
    }

private:
    VexoThemeCache theme_{this};
};

// The 28 px band over the lanes: the two-digit hours over the lane areas and a line along the
// bottom. It paints itself into the chart's top band.
void paintHourScale(QPainter &painter, const QRect &band, const VexoThemeData &theme,
                    const ClientSupervisorOutboundScheduleStyle &style) {
    const VexoColorScheme &colors = theme.colorScheme();
    QFont font = painter.font();
    font.setPixelSize(style.hourTextSize);
    painter.setFont(font);
    painter.setPen(colors.textMuted);
    const QFontMetrics metrics(font);
    for (int hour = 0; hour <= 24; ++hour) {
        const double x = band.left() + double(hour) * band.width() / 24.0;
        const int shift = hour == 24 ? style.lastHourTextShift : style.hourTextShift;
        const QString text = u"%1"_s.arg(hour, 2, 10, QLatin1Char('0'));
        const QRect box(int(std::round(x)) - shift, band.top(), metrics.horizontalAdvance(text) + 2,
                        band.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), colors.divider);
}

}  // namespace

void ScheduleGridPainter::paint(QPainter &painter, const QRect &area) const {
    painter.fillRect(area, fillColor);
    for (int hour = 0; hour <= 24; ++hour) {
        const int x = area.left() + std::min(area.width() - 1, int(double(hour) * area.width() / 24.0));
        painter.fillRect(QRect(x, area.top(), 1, area.height()), lineColor);
    }
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), lineColor);
}

// ---- ScheduleSegmentButton

ScheduleSegmentButton::ScheduleSegmentButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-outbound-schedule-segment-"_s + props_.intervalId);
    setToolTip(props_.label);
    setAccessibleName(props_.label);
    setEnabled(props_.enabled);
    setFocusPolicy(props_.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(props_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.enabled && props_.onPressed) props_.onPressed();
    });
}

QColor ScheduleSegmentButton::fill() const {
    const QColor base = theme_.data().colorScheme().*props_.color;
    return hovered_ ? mixed(base, style_.hoverTowards, style_.hoverMix) : base;
}

bool ScheduleSegmentButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter && isEnabled();
        update();
    }
    return QAbstractButton::event(event);
}

void ScheduleSegmentButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(hasFocus() ? QPen(theme_.data().colorScheme().textPrimary, 1) : Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(box, style_.segmentRadius, style_.segmentRadius);
}

void ScheduleSegmentButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- ScheduleChart

// The lane area paints the grid; the chart places the segments over it.
class ScheduleChart::LaneArea : public QWidget {
public:
    LaneArea(Day day, const ClientSupervisorOutboundScheduleStyle &style, QWidget *parent)
        : QWidget(parent), day_(day), style_(style) {
        setObjectName(u"client-supervisor-outbound-schedule-lane-"_s + ScheduleIntervalDialog::dayName(day));
    }
    Day day() const { return day_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        const QColor fill =
            day_ == Day::holiday ? withOpacity(colors.warning, style_.holidayFillOpacity) : colors.surface;
        if (day_ == Day::holiday) painter.fillRect(rect(), colors.surface);
        ScheduleGridPainter{.lineColor = colors.divider, .fillColor = fill}.paint(painter, rect());
    }

private:
    Day day_;
    const ClientSupervisorOutboundScheduleStyle &style_;
    VexoThemeCache theme_{this};
};

ScheduleChart::ScheduleChart(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(ClientSupervisorOutboundScheduleEditor::chartKey);
    for (const Day day : clientSupervisorOutboundScheduleDays)
        laneAreas_.append(new LaneArea(day, style_, this));
    rebuildSegments();
}

void ScheduleChart::setProps(Props props) {
    props_ = std::move(props);
    rebuildSegments();
}

QList<ScheduleSegmentButton *> ScheduleChart::segments() const {
    QList<ScheduleSegmentButton *> found;
    for (QWidget *lane : laneAreas_)
        for (auto *segment : lane->findChildren<ScheduleSegmentButton *>(Qt::FindDirectChildrenOnly))
            if (!segment->property("closing").toBool()) found.append(segment);
    return found;
}

QSize ScheduleChart::sizeHint() const {
    return {style_.chartMinWidth, style_.hourScaleHeight + 8 * style_.laneHeight};
}

QSize ScheduleChart::minimumSizeHint() const {
    return sizeHint();
}

bool ScheduleChart::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ScheduleChart::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    QPainter painter(this);
    paintHourScale(painter,
                   QRect(style_.laneLabelWidth, 0, width() - style_.laneLabelWidth, style_.hourScaleHeight),
                   theme, style_);
    QFont font = painter.font();
    font.setPixelSize(style_.laneTextSize);
    painter.setFont(font);
    for (int index = 0; index < laneAreas_.size(); ++index) {
        const Day day = clientSupervisorOutboundScheduleDays[size_t(index)];
        painter.setPen(day == Day::holiday ? colors.danger : colors.textSecondary);
        const QRect label(0, style_.hourScaleHeight + index * style_.laneHeight, style_.laneLabelWidth,
                          style_.laneHeight);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         clientSupervisorOutboundScheduleDayShortLabel(day));
    }
}

void ScheduleChart::resizeEvent(QResizeEvent *) {
    place();
}

void ScheduleChart::rebuildSegments() {
    for (QWidget *lane : laneAreas_)
        for (auto *segment : lane->findChildren<ScheduleSegmentButton *>(Qt::FindDirectChildrenOnly)) {
            // A press on it may still be running.
            segment->setProperty("closing", true);
            segment->hide();
            segment->deleteLater();
        }
    for (const auto &lane : props_.lanes) {
        const int index = int(std::find(clientSupervisorOutboundScheduleDays.begin(),
                                        clientSupervisorOutboundScheduleDays.end(), lane.day) -
                              clientSupervisorOutboundScheduleDays.begin());
        if (index >= laneAreas_.size()) continue;
        for (const auto &segment : lane.segments) {
            const QString label = clientSupervisorOutboundScheduleDayLabel(lane.day) + u", "_s +
                                  formatScheduleMinutes(segment.startMinute) + u"–"_s +
                                  formatScheduleMinutes(segment.endMinute);
            auto *button = new ScheduleSegmentButton(
                {.intervalId = segment.intervalId,
                 .label = label,
                 .color = lane.day == Day::holiday ? &VexoColorScheme::violet : &VexoColorScheme::accent,
                 .enabled = props_.enabled,
                 .onPressed =
                     [this, id = segment.intervalId] {
                         if (auto tap = props_.onSegmentTap) tap(id);
                     }},
                laneAreas_[index]);
            button->setProperty("startMinute", segment.startMinute);
            button->setProperty("endMinute", segment.endMinute);
            button->show();
        }
    }
    place();
}

void ScheduleChart::place() {
    const int width = std::max(0, this->width() - style_.laneLabelWidth);
    for (int index = 0; index < laneAreas_.size(); ++index) {
        QWidget *lane = laneAreas_[index];
        lane->setGeometry(style_.laneLabelWidth, style_.hourScaleHeight + index * style_.laneHeight, width,
                          style_.laneHeight);
        for (auto *segment : lane->findChildren<ScheduleSegmentButton *>(Qt::FindDirectChildrenOnly)) {
            const int start = segment->property("startMinute").toInt();
            const int end = segment->property("endMinute").toInt();
            const int left = int(std::floor(double(start) * width / minutesPerDay));
            const int right = int(std::round(double(end) * width / minutesPerDay));
            segment->setGeometry(left, style_.segmentTop, std::max(style_.segmentMinWidth, right - left),
                                 style_.segmentHeight);
        }
    }
}

// ---- ScheduleIntervalRow

ScheduleIntervalRow::ScheduleIntervalRow(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setObjectName(ScheduleIntervalsTable::rowKeyPrefix + props_.interval.id());
    setAccessibleName(u"Редактировать интервал "_s + timesText(props_.interval));
    setEnabled(props_.enabled);
    setFocusPolicy(props_.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(props_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(style_.rowHeight);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.enabled && props_.onEdit) props_.onEdit();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    row->addWidget(cell(style_.timeColumnWidth,
                        cellText(formatScheduleMinutes(props_.interval.startMinute()), style_, false)));
    row->addWidget(cell(style_.timeColumnWidth,
                        cellText(formatScheduleMinutes(props_.interval.endMinute()), style_, false)));
    for (const Day day : clientSupervisorOutboundScheduleDays) {
        // Read-only: it shows the day, the row takes the press.
        auto *box =
            new VexoCheckBox({.state = props_.interval.days().contains(day) ? Qt::Checked : Qt::Unchecked,
                              .semanticLabel = clientSupervisorOutboundScheduleDayLabel(day),
                              .key = objectName() + u"-day-"_s + ScheduleIntervalDialog::dayName(day)});
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        auto *holder = cell(style_.dayColumnWidth, box);
        holder->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(holder);
    }
    delete_ = new VexoIconButton({.glyph = VexoIcon::deleteItem,
                                  .iconSize = style_.deleteIconSize,
                                  .tooltip = u"Удалить интервал"_s,
                                  .onPressed = props_.enabled ? std::function<void()>([this] {
                                      if (auto onDelete = props_.onDelete) onDelete();
                                  })
                                                              : std::function<void()>(),
                                  .size = style_.deleteButtonSize,
                                  .key = objectName() + u"-delete"_s});
    delete_->setEnabled(props_.enabled);
    delete_->installEventFilter(this);
    deleteEffect_ = new QGraphicsOpacityEffect(delete_);
    deleteEffect_->setOpacity(0);
    delete_->setGraphicsEffect(deleteEffect_);
    auto *actions = cell(style_.actionsColumnWidth, delete_);
    actions->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(actions);
    row->addStretch(1);
}

ScheduleIntervalRow::~ScheduleIntervalRow() = default;

double ScheduleIntervalRow::deleteOpacity() const {
    return deleteEffect_->opacity();
}

bool ScheduleIntervalRow::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            hovered_ = event->type() == QEvent::HoverEnter;
            handleFocus();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            handleFocus();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

bool ScheduleIntervalRow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == delete_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        handleFocus();
    return QAbstractButton::eventFilter(watched, event);
}

void ScheduleIntervalRow::handleFocus() {
    const bool shown = hovered_ || hasFocus() || (delete_ != nullptr && delete_->hasFocus());
    update();
    if (shown != deleteShown_) fadeTo(shown);
}

void ScheduleIntervalRow::fadeTo(bool shown) {
    deleteShown_ = shown;
    fadeFrom_ = deleteEffect_->opacity();
    fadeTo_ = shown ? 1.0 : 0.0;
    if (!fade_)
        fade_ = std::make_unique<VexoAnimation>(
            async::Scheduler::current(), style_.deleteFade, VexoCurve::linear,
            [this] { deleteEffect_->setOpacity(fadeFrom_ + (fadeTo_ - fadeFrom_) * fade_->value()); });
    // The last frame ticks at the end of the run, so the opacity ends at its target.
    fade_->start();
}

void ScheduleIntervalRow::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    if (hovered_ && isEnabled()) painter.fillRect(rect(), colors.surfaceHover);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.divider);
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -2));
    }
}

void ScheduleIntervalRow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- ScheduleIntervalsTable

ScheduleIntervalsTable::ScheduleIntervalsTable(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-outbound-schedule-intervals"_s);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    auto *emptyHolder = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyHolder);
    empty_ = new ClientSupervisorTextBlock({.text = u"Интервалы не заданы"_s,
                                            .size = style_.textSize,
                                            .color = &VexoColorScheme::textMuted,
                                            .alignment = Qt::AlignHCenter,
                                            .key = emptyKey});
    empty_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    emptyLayout->addWidget(empty_, 0, Qt::AlignVCenter);
    stack_->addWidget(emptyHolder);

    horizontal_ = new QScrollArea;
    horizontal_->setFrameShape(QFrame::NoFrame);
    horizontal_->setWidgetResizable(true);
    horizontal_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontal_->viewport()->setAutoFillBackground(false);
    auto *wide = new QWidget;
    wide->setMinimumWidth(style_.tableMinWidth);
    auto *column = new QVBoxLayout(wide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IntervalHeaderRow(style_));
    auto *vertical = new QScrollArea;
    vertical->setObjectName(listKey);
    vertical->setFrameShape(QFrame::NoFrame);
    vertical->setWidgetResizable(true);
    vertical->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vertical->viewport()->setAutoFillBackground(false);
    rowsHolder_ = new QWidget;
    rowsHolder_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsHolder_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    vertical->setWidget(rowsHolder_);
    column->addWidget(vertical, 1);
    horizontal_->setWidget(wide);
    stack_->addWidget(horizontal_);
    rebuild();
}

void ScheduleIntervalsTable::setProps(Props props) {
    props_ = std::move(props);
    rebuild();
}

QList<ScheduleIntervalRow *> ScheduleIntervalsTable::rows() const {
    QList<ScheduleIntervalRow *> found;
    for (auto *row : rowsHolder_->findChildren<ScheduleIntervalRow *>(Qt::FindDirectChildrenOnly))
        if (!row->property("closing").toBool()) found.append(row);
    return found;
}

void ScheduleIntervalsTable::rebuild() {
    for (auto *row : rowsHolder_->findChildren<ScheduleIntervalRow *>(Qt::FindDirectChildrenOnly)) {
        // A press on it may still be running.
        row->setProperty("closing", true);
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    stack_->setCurrentIndex(props_.intervals.isEmpty() ? 0 : 1);
    int index = 0;
    for (const Interval &interval : props_.intervals) {
        auto *row = new ScheduleIntervalRow({.interval = interval,
                                             .enabled = props_.enabled,
                                             .onEdit =
                                                 [this, interval] {
                                                     if (auto onEdit = props_.onEdit) onEdit(interval);
                                                 },
                                             .onDelete =
                                                 [this, id = interval.id()] {
                                                     if (auto onDelete = props_.onDelete) onDelete(id);
                                                 }},
                                            rowsHolder_);
        rowsLayout_->insertWidget(index++, row);
    }
}

// ---- ScheduleIntervalDialog

namespace {

// A caption over its control, both the full width.
QWidget *dialogField(const QString &caption, QWidget *control,
                     const ClientSupervisorOutboundIntervalDialogStyle &style) {
    auto *field = new QWidget;
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.captionGap);
    layout->addWidget(new ClientSupervisorTextBlock(
        {.text = caption, .size = style.captionSize, .color = &VexoColorScheme::textSecondary}));
    layout->addWidget(control);
    return field;
}

}  // namespace

QString ScheduleIntervalDialog::dayName(Day day) {
    switch (day) {
        case Day::monday:
            return u"monday"_s;
        case Day::tuesday:
            return u"tuesday"_s;
        case Day::wednesday:
            return u"wednesday"_s;
        case Day::thursday:
            return u"thursday"_s;
        case Day::friday:
            return u"friday"_s;
        case Day::saturday:
            return u"saturday"_s;
        case Day::sunday:
            return u"sunday"_s;
        case Day::holiday:
            return u"holiday"_s;
    }
    return {};
}

ScheduleIntervalDialog::ScheduleIntervalDialog(QWidget *parent, Interval initial, Validate validate,
                                               Saved onSaved)
    : ClientSupervisorOutboundDialogFrame(parent, key,
                                          ClientSupervisorOutboundIntervalDialogStyle().maximumWidth,
                                          {ClientSupervisorOutboundIntervalDialogStyle().contentWidth,
                                           ClientSupervisorOutboundIntervalDialogStyle().contentHeight}),
      initial_(std::move(initial)),
      validate_(std::move(validate)),
      onSaved_(std::move(onSaved)),
      days_(initial_.days()) {
    setTitle(u"Интервал расписания"_s);
    start_.setText(formatScheduleMinutes(initial_.startMinute()));
    end_.setText(formatScheduleMinutes(initial_.endMinute()));

    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *times = new QHBoxLayout;
    times->setSpacing(style_.fieldGap);
    times->addWidget(dialogField(u"Старт"_s,
                                 new VexoTimeInput({.controller = &start_,
                                                    .placeholder = u"ЧЧ:ММ"_s,
                                                    .semanticLabel = u"Время начала"_s,
                                                    .key = startKey}),
                                 style_),
                     1);
    times->addWidget(dialogField(u"Стоп"_s,
                                 new VexoTimeInput({.controller = &end_,
                                                    .placeholder = u"ЧЧ:ММ"_s,
                                                    .semanticLabel = u"Время окончания"_s,
                                                    .allowEndOfDay = true,
                                                    .key = endKey}),
                                 style_),
                     1);
    layout->addLayout(times);
    layout->addSpacing(style_.fieldGap);
    auto *daysHolder = new QWidget;
    auto *days = new FilterWrapLayout(style_.daysGap, daysHolder);
    // A box has no minimum of its own: it keeps its whole text.
    const auto keepWhole = [](VexoCheckBox *box) {
        box->setMinimumSize(box->sizeHint() + QSize(4, 0));
        return box;
    };
    all_ = new VexoCheckBox({.text = u"Все"_s,
                             .onPressed = [this] { toggleAll(); },
                             .semanticLabel = u"Все дни"_s,
                             .key = allDaysKey});
    days->addWidget(keepWhole(all_));
    for (const Day day : clientSupervisorOutboundScheduleDays) {
        auto *box = new VexoCheckBox({.text = clientSupervisorOutboundScheduleDayShortLabel(day),
                                      .onPressed = [this, day] { toggle(day); },
                                      .semanticLabel = clientSupervisorOutboundScheduleDayLabel(day),
                                      .key = dayKeyPrefix + dayName(day)});
        dayBoxes_.append(box);
        days->addWidget(keepWhole(box));
    }
    layout->addWidget(daysHolder);
    layout->addSpacing(style_.errorGap);
    errorText_ = new ClientSupervisorTextBlock({.text = {},
                                                .size = style_.errorSize,
                                                .color = &VexoColorScheme::danger,
                                                .maxLines = 2,
                                                .key = errorKey});
    errorText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    errorText_->hide();
    layout->addWidget(errorText_);
    layout->addStretch(1);
    showDays();

    buttons()->addWidget(new VexoButton({.text = u"Отмена"_s,
                                         .onPressed = [this] { close(); },
                                         .variant = VexoButtonVariant::secondary,
                                         .key = cancelKey}));
    buttons()->addWidget(
        new VexoButton({.text = u"Сохранить"_s, .onPressed = [this] { submit(); }, .key = saveKey}));
    present();
}

ScheduleIntervalDialog::~ScheduleIntervalDialog() = default;

void ScheduleIntervalDialog::escape() {
    close();
}

void ScheduleIntervalDialog::toggleAll() {
    if (days_.size() == int(clientSupervisorOutboundScheduleDays.size())) {
        days_.clear();
    } else {
        days_ = QSet<Day>(clientSupervisorOutboundScheduleDays.begin(),
                          clientSupervisorOutboundScheduleDays.end());
    }
    showDays();
}

void ScheduleIntervalDialog::toggle(Day day) {
    if (!days_.remove(day)) days_.insert(day);
    showDays();
}

void ScheduleIntervalDialog::showDays() {
    const int count = int(days_.size());
    all_->setState(count == int(clientSupervisorOutboundScheduleDays.size()) ? Qt::Checked
                   : count == 0                                              ? Qt::Unchecked
                                                                             : Qt::PartiallyChecked);
    for (size_t index = 0; index < clientSupervisorOutboundScheduleDays.size(); ++index)
        dayBoxes_[int(index)]->setState(
            days_.contains(clientSupervisorOutboundScheduleDays[index]) ? Qt::Checked : Qt::Unchecked);
}

void ScheduleIntervalDialog::showError(std::optional<QString> error) {
    error_ = std::move(error);
    errorText_->setProps({.text = error_.value_or(QString()),
                          .size = style_.errorSize,
                          .color = &VexoColorScheme::danger,
                          .maxLines = 2,
                          .key = errorKey});
    errorText_->setVisible(error_.has_value());
}

void ScheduleIntervalDialog::submit() {
    if (isClosing()) return;
    VexoTimeText::normalizeController(start_);
    VexoTimeText::normalizeController(end_, true);
    const auto start = VexoTimeText::parseMinutes(start_.text());
    const auto end = VexoTimeText::parseMinutes(end_.text(), true);
    if (!start || !end) {
        showError(u"Введите время в формате ЧЧ:ММ."_s);
        return;
    }
    if (*start >= *end) {
        showError(u"Время начала должно быть раньше окончания."_s);
        return;
    }
    if (days_.isEmpty()) {
        showError(u"Выберите хотя бы один день."_s);
        return;
    }
    const Interval candidate = initial_.copyWith(days_, *start, *end);
    if (validate_) {
        if (auto message = validate_(candidate)) {
            showError(std::move(message));
            return;
        }
    }
    auto onSaved = onSaved_;
    close();
    if (onSaved) onSaved(candidate);
}

// ---- ClientSupervisorOutboundScheduleEditor

ClientSupervisorOutboundScheduleEditor::ClientSupervisorOutboundScheduleEditor(
    ClientSupervisorOutboundCampaignEditorController &controller,
    const ClientSupervisorOutboundCampaignEditorState &state, bool enabled, QWidget *parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(u"client-supervisor-outbound-schedule-editor"_s);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    ring_ = new QWidget;
    auto *ringLayout = new QVBoxLayout(ring_);
    ringLayout->addWidget(new VexoProgressRing({.size = style_.ringSize, .key = ringKey}), 0,
                          Qt::AlignCenter);
    stack_->addWidget(ring_);

    load_ = new QWidget;
    auto *loadLayout = new QVBoxLayout(load_);
    loadLayout->addWidget(
        new VexoButton(
            {.text = u"Загрузить расписание"_s, .variant = VexoButtonVariant::secondary, .key = loadKey}),
        0, Qt::AlignCenter);
    stack_->addWidget(load_);

    buildContent();
    setState(state, enabled);
}

ClientSupervisorOutboundScheduleEditor::~ClientSupervisorOutboundScheduleEditor() {
    if (dialog_) dialog_->deleteLater();
}

void ClientSupervisorOutboundScheduleEditor::buildContent() {
    content_ = new QWidget;
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(style_.insets);
    column->setSpacing(0);

    auto *period = new QHBoxLayout;
    period->setSpacing(style_.pickerGap);
    picker_ = new VexoDateRangePickerField(
        {.label = u"Период действия"_s, .onChanged = [this](const ClientDateRangeFilterValue &value) {
             if (value.isEmpty()) {
                 controller_.setValidityPeriod(true, std::nullopt, std::nullopt);
             } else {
                 controller_.setValidityPeriod(false, value.start(), value.end());
             }
         }});
    picker_->setObjectName(dateRangeKey);
    picker_->setFixedWidth(style_.pickerWidth);
    pickerEffect_ = new QGraphicsOpacityEffect(picker_);
    pickerEffect_->setOpacity(1.0);
    picker_->setGraphicsEffect(pickerEffect_);
    period->addWidget(picker_);
    clear_ = new VexoIconButton(
        {.glyph = VexoIcon::close,
         .iconSize = style_.iconSize,
         .tooltip = u"Очистить период действия"_s,
         .onPressed = [this] { controller_.setValidityPeriod(true, std::nullopt, std::nullopt); },
         .size = style_.iconButtonSize,
         .key = clearDatesKey});
    period->addWidget(clear_, 0, Qt::AlignBottom);
    period->addStretch(1);
    column->addLayout(period);
    column->addSpacing(style_.chartGap);

    auto *chartScroll = new QScrollArea;
    chartScroll->setObjectName(u"client-supervisor-outbound-schedule-chart-scroll"_s);
    chartScroll->setFrameShape(QFrame::NoFrame);
    chartScroll->setWidgetResizable(true);
    chartScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartScroll->viewport()->setAutoFillBackground(false);
    chartScroll->setFixedHeight(style_.chartHeight);
    chart_ = new ScheduleChart({.onSegmentTap = [this](const QString &id) {
        if (auto interval = controller_.intervalById(id)) openIntervalDialog(*interval);
    }});
    chartScroll->setWidget(chart_);
    column->addWidget(chartScroll);
    column->addSpacing(style_.addGap);

    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    add_ =
        new VexoIconButton({.glyph = VexoIcon::add,
                            .iconSize = style_.iconSize,
                            .tooltip = u"Добавить интервал"_s,
                            .onPressed =
                                [this] {
                                    openIntervalDialog(Interval(controller_.newIntervalId(), 9 * 60, 18 * 60,
                                                                {Day::monday, Day::tuesday, Day::wednesday,
                                                                 Day::thursday, Day::friday}));
                                },
                            .size = style_.iconButtonSize,
                            .key = addIntervalKey});
    addRow->addWidget(add_);
    column->addLayout(addRow);
    column->addSpacing(style_.tableGap);

    table_ = new ScheduleIntervalsTable(
        {.onEdit = [this](const Interval &interval) { openIntervalDialog(interval); },
         .onDelete = [this](const QString &id) { controller_.removeInterval(id); }});
    column->addWidget(table_, 1);
    stack_->addWidget(content_);
}

void ClientSupervisorOutboundScheduleEditor::setState(
    const ClientSupervisorOutboundCampaignEditorState &state, bool enabled) {
    const bool intervalsChanged =
        !state_.schedule || !state.schedule || state_.schedule->intervals() != state.schedule->intervals();
    const bool lanesChanged = state_.scheduleLanes != state.scheduleLanes;
    const bool enabledChanged = enabled_ != enabled || shown_ == Shown::none;
    state_ = state;
    enabled_ = enabled;
    if (state.loadingSchedule && !state.schedule) {
        show(Shown::ring);
        return;
    }
    if (!state.scheduleLoaded || !state.schedule) {
        auto *button = load_->findChild<VexoButton *>(loadKey);
        VexoButton::Props props = button->props();
        props.onPressed = state.loadingSchedule
                              ? std::function<void()>()
                              : std::function<void()>([this] { controller_.loadSchedule().ignore(); });
        button->setProps(std::move(props));
        show(Shown::load);
        return;
    }
    const auto &schedule = *state.schedule;
    std::optional<ClientDateRangeFilterValue> period;
    if (schedule.startDate() || schedule.endDate())
        period = ClientDateRangeFilterValue(schedule.startDate(), schedule.endDate());
    if (picker_->props().value != period) {
        auto props = picker_->props();
        props.value = period;
        picker_->setProps(std::move(props));
    }
    picker_->setEnabled(enabled);
    pickerEffect_->setOpacity(enabled ? 1.0 : style_.disabledOpacity);
    clear_->setEnabled(enabled && period.has_value());
    add_->setEnabled(enabled);
    if (lanesChanged || enabledChanged || shown_ != Shown::content) {
        auto props = chart_->props();
        props.lanes = state.scheduleLanes;
        props.enabled = enabled;
        chart_->setProps(std::move(props));
    }
    if (intervalsChanged || enabledChanged || shown_ != Shown::content) {
        table_->setProps({.intervals = schedule.intervals(),
                          .enabled = enabled,
                          .onEdit = [this](const Interval &interval) { openIntervalDialog(interval); },
                          .onDelete = [this](const QString &id) { controller_.removeInterval(id); }});
    }
    show(Shown::content);
}

void ClientSupervisorOutboundScheduleEditor::show(Shown shown) {
    shown_ = shown;
    stack_->setCurrentWidget(shown == Shown::ring ? ring_ : shown == Shown::load ? load_ : content_);
}

void ClientSupervisorOutboundScheduleEditor::openIntervalDialog(const Interval &interval) {
    if (!enabled_ || dialog_) return;
    QPointer<ClientSupervisorOutboundScheduleEditor> self(this);
    dialog_ = new ScheduleIntervalDialog(
        this, interval,
        [this, self](const Interval &candidate) -> std::optional<QString> {
            if (!self) return std::nullopt;
            return controller_.validateIntervalCandidate(candidate);
        },
        [this, self](const Interval &candidate) {
            if (self) controller_.upsertInterval(candidate);
        });
}

}  // namespace vexo
