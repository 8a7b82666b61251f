#include "vexo_ui/table/vexo_data_table.h"

#include <QCursor>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/errors/assert.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

QString vexoDataTableSortStateText(std::optional<VexoDataTableSortDirection> shown,
                                   VexoDataTableSortCycle cycle, bool noColumnSorted) {
    if (shown == VexoDataTableSortDirection::ascending) return QStringLiteral("по возрастанию");
    if (shown == VexoDataTableSortDirection::descending) return QStringLiteral("по убыванию");
    if (cycle == VexoDataTableSortCycle::threeState && noColumnSorted)
        return QStringLiteral("порядок по умолчанию");
    return QStringLiteral("не отсортировано");
}

// The filled and bordered box that scrolls sideways: the table's background, its top line and,
// when asked, its bottom line; it holds the header over the body.
class VexoDataTable::Surface : public QWidget {
public:
    Surface(VexoDataTable *table, QWidget *parent) : QWidget(parent), table_(table) {}

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        const int line = table_->style_.lineWidth;
        QPainter painter(this);
        painter.fillRect(rect(), table_->props_.backgroundColor.value_or(colors.surface));
        painter.fillRect(QRect(0, 0, width(), line), colors.border);
        if (table_->props_.showBottomBorder)
            painter.fillRect(QRect(0, height() - line, width(), line), colors.border);
    }

private:
    VexoDataTable *table_;
    VexoThemeCache theme_{this};
};

namespace {

// The header's band: surfaceSunken with a bottom line in borderStrong; the cells stand above it.
class HeaderBand : public QWidget {
public:
    explicit HeaderBand(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.fillRect(rect(), colors.surfaceSunken);
        painter.fillRect(QRect(0, height() - style_.lineWidth, width(), style_.lineWidth),
                         colors.borderStrong);
    }

private:
    VexoDataTableStyle style_;
    VexoThemeCache theme_{this};
};

QWidget *plainChild(QWidget *parent, const char *key) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(key));
    return widget;
}

}  // namespace

VexoDataTable::VexoDataTable(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      horizontalScroll_(plainChild(this, "vexo-data-table-horizontal-scroll")),
      surface_(new Surface(this, horizontalScroll_)),
      header_(new HeaderBand(surface_)),
      body_(plainChild(surface_, "vexo-data-table-rows-scroll-configuration")),
      rows_(plainChild(body_, "vexo-data-table-rows")),
      verticalBar_(new VexoScrollBar(
          {.orientation = Qt::Vertical, .key = "vexo-data-table-vertical-scrollbar"}, this)),
      horizontalBar_(new VexoScrollBar(
          {.orientation = Qt::Horizontal, .key = "vexo-data-table-horizontal-scrollbar"}, this)) {
    detail::installDataTableAccessibility();
    surface_->setObjectName(QStringLiteral("vexo-data-table-surface"));
    header_->setObjectName(QStringLiteral("vexo-data-table-header"));
    // Scrolling moves rows that paint every pixel of theirs; the body behind them needs no paint.
    rows_->setAttribute(Qt::WA_NoSystemBackground);
    attachControllers(nullptr);
    applyProps(true);
}

VexoDataTable::~VexoDataTable() {
    lifetime_.end();
    for (VexoScrollController *controller : {props_.verticalController, props_.horizontalController}) {
        if (controller != nullptr) controller->detach(this);
    }
    // The scrollbars listen to the controllers, which may go before the children would.
    delete verticalBar_;
    delete horizontalBar_;
}

void VexoDataTable::setProps(Props props) {
    Props previous = std::exchange(props_, std::move(props));
    if (previous.emptyPlaceholder != props_.emptyPlaceholder && previous.emptyPlaceholder != nullptr)
        previous.emptyPlaceholder->deleteLater();
    attachControllers(&previous);
    applyProps(true);
}

VexoDataTableSortCycle VexoDataTable::effectiveCycle() const {
    if (props_.sortCycle == VexoDataTableSortCycle::threeState && !props_.onClearSort) {
        return VexoDataTableSortCycle::twoState;
    }
    return props_.sortCycle;
}

void VexoDataTable::attachControllers(const Props *previous) {
    const bool same = previous != nullptr && previous->verticalController == props_.verticalController &&
                      previous->horizontalController == props_.horizontalController;
    if (same) return;
    lifetime_.end();
    if (previous != nullptr) {
        for (VexoScrollController *old : {previous->verticalController, previous->horizontalController}) {
            if (old != nullptr && old != props_.verticalController && old != props_.horizontalController)
                old->detach(this);
        }
    }
    const auto lost = [this](VexoScrollController *VexoDataTable::Props::*member) {
        return [this, member] {
            // The controller went away, or another view took it: forget it.
            props_.*member = nullptr;
            lifetime_.end();
            attachControllers(nullptr);
            relayout();
        };
    };
    if (VexoScrollController *vertical = props_.verticalController) {
        vertical->attach(this, lost(&Props::verticalController));
        vertical->changes().listen(lifetime_, [this](const VexoScrollPosition &) { onVerticalScroll(); });
    }
    if (VexoScrollController *horizontal = props_.horizontalController) {
        horizontal->attach(this, lost(&Props::horizontalController));
        horizontal->changes().listen(lifetime_, [this](const VexoScrollPosition &) { onHorizontalScroll(); });
    }
    verticalBar_->setProps({.orientation = Qt::Vertical,
                            .controller = props_.verticalController,
                            .key = QStringLiteral("vexo-data-table-vertical-scrollbar"),
                            .wheelStep = double(props_.rowHeight * 3)});
    horizontalBar_->setProps({.orientation = Qt::Horizontal,
                              .controller = props_.horizontalController,
                              .key = QStringLiteral("vexo-data-table-horizontal-scrollbar"),
                              .wheelStep = double(style_.sidewaysWheelStep * 3)});
}

void VexoDataTable::applyProps(bool rebind) {
    VEXO_ASSERT(props_.sortCycle != VexoDataTableSortCycle::threeState || props_.onClearSort);
    if (objectName() != props_.key) setObjectName(props_.key);
    hasGroups_ = std::any_of(props_.columns.begin(), props_.columns.end(),
                             [](const VexoDataTableColumn &column) { return column.groupTitle.has_value(); });
    if (props_.emptyPlaceholder != placeholder_) {
        placeholder_ = props_.emptyPlaceholder;
        if (placeholder_ != nullptr) placeholder_->setParent(this);
    }
    syncHeader();
    relayout();
    syncRows(rebind);
    updateGeometry();
    update();
}

int VexoDataTable::headerBottom() const {
    return style_.lineWidth + props_.headerHeight * (hasGroups_ ? 2 : 1);
}

QSize VexoDataTable::sizeHint() const {
    // Without columns the table is its placeholder, or an empty box.
    if (props_.columns.empty()) return placeholder_ != nullptr ? placeholder_->sizeHint() : QSize(0, 0);
    const int width =
        layoutVexoDataTable(props_.columns, vexoDataTableInputWidth(std::nullopt, props_.minWidth))
            .tableWidth;
    const int rows = std::min(props_.rowCount, 10);
    return {width, headerBottom() + rows * props_.rowHeight + style_.lineWidth};
}

QSize VexoDataTable::minimumSizeHint() const {
    return {0, headerBottom()};
}

void VexoDataTable::syncHeader() {
    const VexoDataTableSortCycle cycle = effectiveCycle();
    const std::size_t count = props_.columns.size();
    while (headerCells_.size() > count) {
        delete headerCells_.back();
        headerCells_.pop_back();
    }
    while (headerCells_.size() < count) {
        auto *cell = new detail::VexoDataTableHeaderCell(header_);
        cell->show();
        headerCells_.push_back(cell);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const VexoDataTableColumn &column = props_.columns[i];
        const bool sorted = props_.sortColumnKey == column.key;
        headerCells_[i]->setProps({.column = column,
                                   .shown = sorted ? props_.sortDirection : std::nullopt,
                                   .cycle = cycle,
                                   .noColumnSorted = !props_.sortColumnKey.has_value(),
                                   .grouped = hasGroups_ && column.groupTitle.has_value(),
                                   .onSort = props_.onSort,
                                   .onClearSort = props_.onClearSort});
    }
}

void VexoDataTable::relayout() {
    const bool noColumns = props_.columns.empty();
    horizontalScroll_->setVisible(!noColumns);
    if (placeholder_ != nullptr) {
        const bool shown = noColumns || props_.rowCount == 0;
        placeholder_->setParent(noColumns ? static_cast<QWidget *>(this) : body_);
        placeholder_->setVisible(shown);
    }
    if (noColumns) {
        if (placeholder_ != nullptr) placeholder_->setGeometry(rect());
        verticalBar_->hide();
        horizontalBar_->hide();
        return;
    }

    layout_ = layoutVexoDataTable(props_.columns, vexoDataTableInputWidth(double(width()), props_.minWidth));
    const int line = style_.lineWidth;
    const int top = headerBottom();
    horizontalScroll_->setGeometry(rect());
    const int sideways =
        props_.horizontalController ? int(std::lround(props_.horizontalController->offset())) : 0;
    surface_->setGeometry(-sideways, 0, layout_.tableWidth, height());
    header_->setGeometry(0, line, layout_.tableWidth, top - line);
    const int bodyHeight = std::max(0, height() - top - (props_.showBottomBorder ? line : 0));
    body_->setGeometry(0, top, layout_.tableWidth, bodyHeight);
    rows_->setGeometry(body_->rect());
    if (placeholder_ != nullptr) {
        placeholder_->setGeometry(body_->rect());
        placeholder_->raise();
    }

    const int band = props_.headerHeight;
    for (std::size_t i = 0; i < headerCells_.size(); ++i) {
        const VexoDataTableColumnLayout &place = layout_.columns[i];
        const bool lower = hasGroups_ && props_.columns[i].groupTitle.has_value();
        // The cells leave the band's bottom line uncovered.
        headerCells_[i]->setGeometry(place.start, lower ? band : 0, place.width,
                                     (lower ? band : header_->height()) - line);
    }
    while (groupHeaders_.size() > layout_.groups.size()) {
        delete groupHeaders_.back();
        groupHeaders_.pop_back();
    }
    while (groupHeaders_.size() < layout_.groups.size()) {
        auto *header = new detail::VexoDataTableGroupHeader(header_);
        header->show();
        groupHeaders_.push_back(header);
    }
    for (std::size_t g = 0; g < layout_.groups.size(); ++g) {
        const VexoDataTableGroupLayout &place = layout_.groups[g];
        detail::VexoDataTableGroupHeader *header = groupHeaders_[g];
        header->setObjectName(QStringLiteral("vexo-data-table-group-") + QString::number(place.index));
        header->setTitle(place.title, place.start > 0);
        header->setGeometry(place.start, 0, place.width, band);
    }

    const int thickness = barStyle_.thickness;
    verticalBar_->setGeometry(width() - thickness, top, thickness, std::max(0, height() - top));
    horizontalBar_->setGeometry(0, height() - thickness, width(), thickness);
    verticalBar_->show();
    horizontalBar_->show();
    verticalBar_->raise();
    horizontalBar_->raise();

    for (detail::VexoDataTableBodyRow *row : pool_) {
        if (row->index() >= 0) row->placeCells(props_.columns, layout_, props_.rowHeight);
    }
    // Extents last: a change they make scrolls through the handlers, which read the layout above.
    if (props_.horizontalController != nullptr)
        props_.horizontalController->setExtents(this, layout_.tableWidth, width());
    if (props_.verticalController != nullptr)
        props_.verticalController->setExtents(this, double(props_.rowCount) * props_.rowHeight, bodyHeight);
}

void VexoDataTable::bindRow(detail::VexoDataTableBodyRow *row, int index) {
    VexoDataTableRow data;
    try {
        if (props_.rowBuilder) data = props_.rowBuilder(index);
    } catch (...) {
        detail::reportCallbackError(std::current_exception());
    }
    const bool hovered = hoveredKey_ && *hoveredKey_ == data.key;
    row->bind(index, std::move(data), props_.columns, layout_, props_.rowHeight, props_.backgroundColor,
              hovered);
}

std::pair<int, int> VexoDataTable::boundRows() const {
    return {firstBound_, lastBound_};
}

void VexoDataTable::syncRows(bool rebindAll) {
    // Until the table has its size, any rows bound would be for a window it does not have.
    if (!sized_) return;
    int first = 0;
    int last = -1;
    const int rowHeight = std::max(1, props_.rowHeight);
    if (!props_.columns.empty() && props_.rowCount > 0) {
        const double offset = props_.verticalController ? props_.verticalController->offset() : 0.0;
        const int bodyHeight = body_->height();
        const int firstVisible = static_cast<int>(std::floor(offset / rowHeight));
        const int lastVisible = bodyHeight > 0
                                    ? static_cast<int>(std::ceil((offset + bodyHeight) / rowHeight)) - 1
                                    : firstVisible;
        // Two cache rows on each side of what shows.
        first = std::clamp(firstVisible - 2, 0, props_.rowCount - 1);
        last = std::clamp(lastVisible + 2, first, props_.rowCount - 1);
    }
    std::vector<detail::VexoDataTableBodyRow *> free;
    for (detail::VexoDataTableBodyRow *row : pool_) {
        const int index = row->index();
        if (index < 0 || rebindAll || index < first || index > last) {
            if (index >= 0) bound_.erase(index);
            row->release();
            free.push_back(row);
        }
    }
    for (int index = first; index <= last; ++index) {
        if (bound_.count(index) != 0) continue;
        detail::VexoDataTableBodyRow *row = nullptr;
        if (!free.empty()) {
            row = free.back();
            free.pop_back();
        } else {
            row = new detail::VexoDataTableBodyRow(
                rows_, [this](const QString &key, bool hovered) { setHovered(key, hovered); });
            pool_.push_back(row);
        }
        bindRow(row, index);
        bound_[index] = row;
        row->show();
    }
    for (detail::VexoDataTableBodyRow *row : free) row->hide();
    firstBound_ = first;
    lastBound_ = last;
    placeRows();
}

void VexoDataTable::placeRows() {
    const double offset = props_.verticalController ? props_.verticalController->offset() : 0.0;
    const int shift = static_cast<int>(std::lround(offset));
    for (const auto &[index, row] : bound_) {
        const QPoint at(0, index * props_.rowHeight - shift);
        if (row->pos() != at) row->move(at);
    }
}

void VexoDataTable::onVerticalScroll() {
    syncRows(false);
    // The rows moved under a pointer that did not: the one now beneath it is the hovered one, as on
    // the next move of the pointer, and not the row that scrolled away with the mark.
    if (!underMouse()) return;
    const QPoint at = rows_->mapFromGlobal(QCursor::pos());
    if (!rows_->rect().contains(at)) return;
    for (const auto &[index, row] : bound_) {
        if (row->geometry().contains(at)) {
            setHovered(row->rowKey(), true);
            return;
        }
    }
}

void VexoDataTable::onHorizontalScroll() {
    const int sideways =
        props_.horizontalController ? int(std::lround(props_.horizontalController->offset())) : 0;
    surface_->move(-sideways, 0);
}

void VexoDataTable::setHovered(const QString &key, bool hovered) {
    std::optional<QString> next = hoveredKey_;
    if (hovered) {
        next = key;
    } else if (hoveredKey_ == key) {
        next.reset();
    }
    if (next == hoveredKey_) return;
    const std::optional<QString> previous = std::exchange(hoveredKey_, next);
    for (const auto &[index, row] : bound_) {
        const QString &rowKey = row->rowKey();
        if (rowKey == previous || rowKey == hoveredKey_) row->setHovered(rowKey == hoveredKey_);
    }
}

bool VexoDataTable::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoDataTable::resizeEvent(QResizeEvent *) {
    sized_ = true;
    relayout();
    syncRows(false);
}

void VexoDataTable::wheelEvent(QWheelEvent *event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool sideways = event->modifiers().testFlag(Qt::ShiftModifier);
    double down = pixels.isNull() ? -angle.y() / 120.0 * 3 * props_.rowHeight : -pixels.y();
    double across = pixels.isNull() ? -angle.x() / 120.0 * 3 * style_.sidewaysWheelStep : -pixels.x();
    if (sideways && across == 0) std::swap(down, across);
    if (down != 0 && props_.verticalController != nullptr) props_.verticalController->scrollBy(down);
    if (across != 0 && props_.horizontalController != nullptr) props_.horizontalController->scrollBy(across);
    event->accept();
}

}  // namespace vexo
