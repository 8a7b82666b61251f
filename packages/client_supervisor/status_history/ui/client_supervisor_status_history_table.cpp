#include "client_supervisor/status_history/ui/client_supervisor_status_history_table.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/table/vexo_data_table_style.h"
#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

constexpr int cellInset = 8;
// The two narrow columns keep less of their width for insets, so that their texts fit.
constexpr int narrowInset = 4;
// The vertical bar lies over the end of the lines: the columns end before it.
constexpr int barReserve = VexoScrollBarStyle{}.thickness;
constexpr int textSize = 12;
constexpr int indicatorSize = 12;
constexpr int indicatorGap = 6;
constexpr int wheelStep = 40;

struct Columns {
    QRect time;
    QRect operatorName;
    QRect comment;
    QRect duration;
};

Columns columnsFor(int fullWidth) {
    const int width = fullWidth - barReserve;
    const int rest = std::max(0, width - ClientSupervisorStatusHistoryTable::timeWidth -
                                     ClientSupervisorStatusHistoryTable::durationWidth);
    const int operatorWidth = rest / 3;
    const int h = ClientSupervisorStatusHistoryTable::lineHeight;
    Columns c;
    c.time = QRect(0, 0, ClientSupervisorStatusHistoryTable::timeWidth, h);
    c.operatorName = QRect(c.time.right() + 1, 0, operatorWidth, h);
    c.comment = QRect(c.operatorName.right() + 1, 0, rest - operatorWidth, h);
    c.duration = QRect(c.comment.right() + 1, 0, ClientSupervisorStatusHistoryTable::durationWidth, h);
    return c;
}

QFont textFont(bool header, bool monospace) {
    VexoTextStyle style{.pixelSize = textSize, .weight = header ? QFont::DemiBold : QFont::Normal};
    return monospace ? vexoMonospaceTextStyle(style).font() : style.font();
}

// The text in at most two lines, the last one cut with an ellipsis, centred vertically in `box`
// less its insets.
void drawCellText(QPainter &painter, const QRect &box, int startInset, int endInset, const QString &text,
                  bool endAligned) {
    const QRect area = box.adjusted(startInset, 0, -endInset, 0);
    if (area.width() <= 0 || text.isEmpty()) return;
    const QFontMetrics metrics(painter.font());
    const Qt::Alignment horizontal = endAligned ? Qt::AlignRight : Qt::AlignLeft;
    if (metrics.horizontalAdvance(text) <= area.width()) {
        painter.drawText(area, horizontal | Qt::AlignVCenter, text);
        return;
    }
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(area.width());
    const QString firstText = metrics.elidedText(text.mid(first.textStart(), first.textLength()).trimmed(),
                                                 Qt::ElideRight, area.width());
    QString secondText = text.mid(first.textStart() + first.textLength()).trimmed();
    layout.endLayout();
    if (secondText.isEmpty()) {
        painter.drawText(area, horizontal | Qt::AlignVCenter, firstText);
        return;
    }
    secondText = metrics.elidedText(secondText, Qt::ElideRight, area.width());
    const int lineHeight = metrics.height();
    const int top = area.top() + (area.height() - 2 * lineHeight) / 2;
    painter.drawText(QRect(area.left(), top, area.width(), lineHeight), horizontal | Qt::AlignVCenter,
                     firstText);
    painter.drawText(QRect(area.left(), top + lineHeight, area.width(), lineHeight),
                     horizontal | Qt::AlignVCenter, secondText);
}

}  // namespace

// The column header: the sortable time and the three other titles, 34 high.
class ClientSupervisorStatusHistoryTable::ColumnHeader : public QWidget {
public:
    explicit ColumnHeader(ClientSupervisorStatusHistoryTable &table, QWidget *parent)
        : QWidget(parent), table_(table) {
        sort_ = new QWidget(this);
        sort_->setObjectName(u"supervisor-status-history-date-sort"_s);
        sort_->setCursor(Qt::PointingHandCursor);
        sort_->setToolTip(u"Время"_s);
        sort_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        sort_->installEventFilter(this);
    }

    QWidget *sortButton() const { return sort_; }
    QString timeTitle() const { return table_.props().oldestFirst ? u"Время ↑"_s : u"Время ↓"_s; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == sort_ && event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && sort_->rect().contains(mouse->position().toPoint())) {
                if (auto toggle = table_.props().onToggleSort) toggle();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *) override { sort_->setGeometry(columnsFor(width()).time); }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &colors = theme_.data().colorScheme();
        painter.fillRect(rect(), colors.surfaceSunken);
        painter.setPen(colors.divider);
        painter.drawLine(0, height() - 1, width(), height() - 1);
        painter.setFont(textFont(true, false));
        painter.setPen(colors.textSecondary);
        const Columns c = columnsFor(width());
        drawCellText(painter, c.time, narrowInset, narrowInset, timeTitle(), false);
        drawCellText(painter, c.operatorName, cellInset, cellInset, u"Оператор"_s, false);
        drawCellText(painter, c.comment, cellInset, cellInset, u"Комментарий"_s, false);
        drawCellText(painter, c.duration, narrowInset, cellInset, u"Длительность"_s, true);
    }

private:
    ClientSupervisorStatusHistoryTable &table_;
    QWidget *sort_;
    VexoThemeCache theme_{this};
};

// A day's date on the page background, as a header line and as the pinned header.
class ClientSupervisorStatusHistoryTable::DayHeader : public QWidget {
public:
    using QWidget::QWidget;

    void setText(const QString &text) {
        if (text_ == text) return;
        text_ = text;
        update();
    }
    const QString &text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &colors = theme_.data().colorScheme();
        painter.fillRect(rect(), colors.background);
        painter.setFont(textFont(true, false));
        painter.setPen(colors.textSecondary);
        drawCellText(painter, rect(), cellInset, cellInset, text_, false);
    }

private:
    QString text_;
    VexoThemeCache theme_{this};
};

// One line of the pool: a day's header or a row.
class ClientSupervisorStatusHistoryTable::Line : public QWidget {
public:
    explicit Line(QWidget *parent) : QWidget(parent) {
        day_ = new DayHeader(this);
        indicator_ = new VexoOperatorStatusIndicator({.size = indicatorSize}, this);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void bind(const DayRun *run, const ClientSupervisorStatusHistoryRow *row, qsizetype index) {
        row_ = row;
        if (row) {
            setObjectName(u"status-history-row-"_s + row->id());
            indicator_->setProps({.status = row->record().status(), .size = indicatorSize});
        } else {
            setObjectName(u"status-history-day-"_s + QString::number(index));
            day_->setText(run ? run->dateText : QString());
        }
        day_->setVisible(row == nullptr);
        indicator_->setVisible(row != nullptr);
        arrange();
        update();
    }
    const ClientSupervisorStatusHistoryRow *row() const { return row_; }
    DayHeader *dayHeader() const { return day_; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(); }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::ToolTip && row_) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString text = cellTextAt(help->pos());
            if (text.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(help->globalPos(), text, this);
            }
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        if (!row_) return;
        QPainter painter(this);
        const VexoColorScheme &colors = theme_.data().colorScheme();
        painter.fillRect(rect(), colors.surface);
        painter.setPen(colors.divider);
        painter.drawLine(0, height() - 1, width(), height() - 1);
        painter.setPen(colors.textPrimary);
        const Columns c = columnsFor(width());
        painter.setFont(textFont(false, true));
        drawCellText(painter, c.time, narrowInset, narrowInset, row_->timeText(), false);
        drawCellText(painter, c.duration, narrowInset, cellInset, row_->durationText(), true);
        painter.setFont(textFont(false, false));
        drawCellText(painter, c.operatorName, cellInset + indicatorSize + indicatorGap, 0,
                     row_->operatorName(), false);
        drawCellText(painter, c.comment, cellInset, cellInset, commentText(), false);
    }

private:
    QString commentText() const { return row_->record().comment() ? *row_->record().comment() : u"—"_s; }
    QString cellTextAt(QPoint pos) const {
        const Columns c = columnsFor(width());
        if (c.time.contains(pos)) return row_->timeText();
        if (c.operatorName.contains(pos)) return row_->operatorName();
        if (c.comment.contains(pos)) return commentText();
        if (c.duration.contains(pos)) return row_->durationText();
        return {};
    }
    void arrange() {
        day_->setGeometry(rect());
        const Columns c = columnsFor(width());
        indicator_->setGeometry(c.operatorName.left() + cellInset, (height() - indicatorSize) / 2,
                                indicatorSize, indicatorSize);
    }

    const ClientSupervisorStatusHistoryRow *row_ = nullptr;
    DayHeader *day_;
    VexoOperatorStatusIndicator *indicator_;
    VexoThemeCache theme_{this};
};

ClientSupervisorStatusHistoryTable::ClientSupervisorStatusHistoryTable(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"supervisor-status-history-table"_s);
    viewport_ = new QWidget(this);
    header_ = new ColumnHeader(*this, viewport_);
    list_ = new QWidget(viewport_);
    list_->setObjectName(u"supervisor-status-history-list"_s);
    pinned_ = new DayHeader(viewport_);
    pinned_->setObjectName(u"supervisor-status-history-pinned-day"_s);
    pinned_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinned_->hide();
    verticalBar_ = new VexoScrollBar({.orientation = Qt::Vertical,
                                      .controller = props_.verticalController,
                                      .key = u"supervisor-status-history-vertical-scrollbar"_s},
                                     this);
    horizontalBar_ = new VexoScrollBar({.orientation = Qt::Horizontal,
                                        .controller = props_.horizontalController,
                                        .key = u"supervisor-status-history-horizontal-scrollbar"_s},
                                       this);
    rebuildEntries();
    attachControllers(nullptr);
    arrange();
}

ClientSupervisorStatusHistoryTable::~ClientSupervisorStatusHistoryTable() {
    scrolling_.end();
    for (VexoScrollController *controller : {props_.verticalController, props_.horizontalController}) {
        if (controller != nullptr) controller->detach(this);
    }
}

void ClientSupervisorStatusHistoryTable::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    verticalBar_->setProps({.orientation = Qt::Vertical,
                            .controller = props_.verticalController,
                            .key = u"supervisor-status-history-vertical-scrollbar"_s});
    horizontalBar_->setProps({.orientation = Qt::Horizontal,
                              .controller = props_.horizontalController,
                              .key = u"supervisor-status-history-horizontal-scrollbar"_s});
    rebuildEntries();
    attachControllers(&previous);
    header_->update();
    arrange();
}

void ClientSupervisorStatusHistoryTable::rebuildEntries() {
    runs_.clear();
    entries_.clear();
    for (const ClientSupervisorStatusHistoryGroup &group : std::as_const(props_.groups)) {
        if (group.rows.isEmpty()) continue;
        const qsizetype run = qsizetype(runs_.size());
        const qsizetype headerIndex = qsizetype(entries_.size());
        entries_.push_back({run, nullptr});
        for (const ClientSupervisorStatusHistoryRow &row : group.rows) entries_.push_back({run, &row});
        runs_.push_back({group.dateText, headerIndex, qsizetype(entries_.size())});
    }
}

void ClientSupervisorStatusHistoryTable::attachControllers(const Props *previous) {
    if (previous) {
        for (VexoScrollController *old : {previous->verticalController, previous->horizontalController}) {
            if (old != nullptr && old != props_.verticalController && old != props_.horizontalController)
                old->detach(this);
        }
    }
    scrolling_.end();
    for (VexoScrollController *controller : {props_.verticalController, props_.horizontalController}) {
        if (controller == nullptr) continue;
        controller->attach(this, [] {});
        controller->changes().listen(scrolling_, [this](const VexoScrollPosition &) { bindLines(); });
    }
}

int ClientSupervisorStatusHistoryTable::tableWidth() const {
    return std::max(width(), minimumTableWidth);
}

bool ClientSupervisorStatusHistoryTable::scrollsSideways() const {
    return width() < minimumTableWidth;
}

int ClientSupervisorStatusHistoryTable::bodyHeight() const {
    const int bar = scrollsSideways() ? horizontalBar_->sizeHint().height() : 0;
    return std::max(0, height() - lineHeight - bar);
}

void ClientSupervisorStatusHistoryTable::arrange() {
    const int bar = scrollsSideways() ? horizontalBar_->sizeHint().height() : 0;
    viewport_->setGeometry(0, 0, width(), height() - bar);
    const int body = bodyHeight();
    if (props_.verticalController)
        props_.verticalController->setExtents(this, double(entries_.size()) * lineHeight, body);
    if (props_.horizontalController) props_.horizontalController->setExtents(this, tableWidth(), width());

    const int thickness = verticalBar_->sizeHint().width();
    verticalBar_->setGeometry(width() - thickness, lineHeight, thickness, body);
    verticalBar_->raise();
    horizontalBar_->setVisible(scrollsSideways());
    horizontalBar_->setGeometry(0, height() - bar, width(), bar);

    const std::size_t needed = std::size_t(std::ceil(double(body) / lineHeight)) + 1;
    while (lines_.size() < needed) lines_.push_back(new Line(list_));
    bindLines();
}

void ClientSupervisorStatusHistoryTable::bindLines() {
    const int x =
        -int(std::lround(props_.horizontalController ? props_.horizontalController->offset() : 0.0));
    const double y = props_.verticalController ? props_.verticalController->offset() : 0.0;
    const int w = tableWidth();
    const int body = bodyHeight();
    header_->setGeometry(x, 0, w, lineHeight);
    list_->setGeometry(x, lineHeight, w, body);

    const qsizetype first = qsizetype(std::floor(y / lineHeight));
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        Line *line = lines_[k];
        const qsizetype index = first + qsizetype(k);
        if (index < 0 || index >= qsizetype(entries_.size()) || double(index) * lineHeight - y >= body) {
            line->hide();
            line->setObjectName(QString());
            continue;
        }
        const Entry &entry = entries_[std::size_t(index)];
        line->bind(&runs_[std::size_t(entry.run)], entry.row, index);
        line->setGeometry(0, int(std::lround(double(index) * lineHeight - y)), w, lineHeight);
        line->show();
    }

    qsizetype run = 0;
    if (const auto top = pinnedTop(entries_, runs_, y, &run)) {
        pinned_->setText(runs_[std::size_t(run)].dateText);
        // The column header, raised above it, covers what is pushed out over the top.
        pinned_->setGeometry(x, lineHeight + *top, w, lineHeight);
        pinned_->show();
        pinned_->raise();
    } else {
        pinned_->hide();
    }
    header_->raise();
}

std::optional<int> ClientSupervisorStatusHistoryTable::pinnedTop(const std::vector<Entry> &entries,
                                                                 const std::vector<DayRun> &runs,
                                                                 double offset, qsizetype *run) {
    if (entries.empty()) return std::nullopt;
    const qsizetype i =
        std::clamp<qsizetype>(qsizetype(std::floor(offset / lineHeight)), 0, qsizetype(entries.size()) - 1);
    const qsizetype r = entries[std::size_t(i)].run;
    const DayRun &dayRun = runs[std::size_t(r)];
    if (offset <= double(dayRun.headerIndex) * lineHeight) return std::nullopt;
    if (run) *run = r;
    const double distance = double(dayRun.endIndex) * lineHeight - offset;
    if (distance < lineHeight) return -int(std::lround(lineHeight - distance));
    return 0;
}

QSize ClientSupervisorStatusHistoryTable::sizeHint() const {
    return {minimumTableWidth, lineHeight * 8};
}

QSize ClientSupervisorStatusHistoryTable::minimumSizeHint() const {
    return {0, lineHeight * 2};
}

bool ClientSupervisorStatusHistoryTable::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientSupervisorStatusHistoryTable::resizeEvent(QResizeEvent *) {
    arrange();
}

void ClientSupervisorStatusHistoryTable::wheelEvent(QWheelEvent *event) {
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0 && props_.verticalController) {
        props_.verticalController->scrollBy(-delta.y() / 120.0 * wheelStep);
    } else if (delta.x() != 0 && props_.horizontalController) {
        props_.horizontalController->scrollBy(-delta.x() / 120.0 * wheelStep);
    }
    event->accept();
}

}  // namespace vexo
