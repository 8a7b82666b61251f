#include "vexo_ui/table/vexo_data_table_parts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_toolkit_theme.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo::detail {

namespace {

class AccessibleNode : public QAccessibleWidget {
public:
    explicit AccessibleNode(QWidget *widget)
        : QAccessibleWidget(
              widget, static_cast<QAccessible::Role>(widget->property(accessibleRoleProperty).toInt())) {}
    QAccessible::Role role() const override {
        return static_cast<QAccessible::Role>(widget()->property(accessibleRoleProperty).toInt());
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(accessibleSelectedProperty).toBool()) {
            state.selectable = true;
            state.selected = true;
        }
        return state;
    }
};

QAccessibleInterface *accessibleNodeFactory(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget == nullptr || !widget->property(accessibleRoleProperty).isValid()) return nullptr;
    return new AccessibleNode(widget);
}

// A widget cell that its row no longer shows. Its destruction waits for the event loop, out of the
// frame that rebinds the rows (a 50-row jump lets go of two widgets per row), and after the handler
// of a control whose own click made the owner rebind.
void retire(QWidget *widget) {
    widget->hide();
    widget->setObjectName(QString());
    widget->deleteLater();
}

void setRole(QWidget *widget, QAccessible::Role role) {
    widget->setProperty(accessibleRoleProperty, static_cast<int>(role));
}

bool isActivationKey(const QKeyEvent *event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QRect alignedIn(const QRect &box, int width, VexoDataTableAlignment alignment) {
    width = std::min(width, box.width());
    int left = box.left();
    if (alignment == VexoDataTableAlignment::center) left += (box.width() - width) / 2;
    if (alignment == VexoDataTableAlignment::end) left = box.right() + 1 - width;
    return {left, box.top(), width, box.height()};
}

void drawStartDivider(QPainter &painter, const QWidget *widget, const QColor &color, int lineWidth) {
    painter.fillRect(QRect(0, 0, lineWidth, widget->height()), color);
}

void paintLines(QPainter &painter, const QRect &box, const QStringList &lines, const QFont &font,
                Qt::Alignment horizontal) {
    const int lineHeight = QFontMetrics(font).height();
    int top = box.top() + (box.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(box.left(), top, box.width(), lineHeight), horizontal | Qt::AlignVCenter,
                         line);
        top += lineHeight;
    }
}

}  // namespace

void installDataTableAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleNodeFactory);
        return true;
    }();
    (void)installed;
}

// Header cell.

VexoDataTableHeaderCell::VexoDataTableHeaderCell(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
}

void VexoDataTableHeaderCell::setProps(Props props) {
    props_ = std::move(props);
    const QString key = QStringLiteral("vexo-data-table-header-") + props_.column.key;
    if (objectName() != key) setObjectName(key);
    const bool interactive = isInteractive();
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!interactive) {
        hovered_ = false;
        pressed_ = false;
    }
    setRole(this, interactive ? QAccessible::Button : QAccessible::ColumnHeader);
    setToolTip(props_.column.tooltipText());
    setAccessibleName(props_.column.tooltipText());
    setAccessibleDescription(vexoDataTableSortStateText(props_.shown, props_.cycle, props_.noColumnSorted));
    update();
}

bool VexoDataTableHeaderCell::isInteractive() const {
    return props_.column.sortable && static_cast<bool>(props_.onSort);
}

void VexoDataTableHeaderCell::activate() {
    if (!isInteractive()) return;
    if (props_.cycle == VexoDataTableSortCycle::threeState &&
        props_.shown == VexoDataTableSortDirection::descending) {
        const auto onClearSort = props_.onClearSort;
        invokeCallback(onClearSort);
        return;
    }
    const auto onSort = props_.onSort;
    const QString key = props_.column.key;
    invokeCallback(onSort, key,
                   props_.shown == VexoDataTableSortDirection::ascending
                       ? VexoDataTableSortDirection::descending
                       : VexoDataTableSortDirection::ascending);
}

VexoTextStyle VexoDataTableHeaderCell::titleStyle() const {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle style = theme.toolkitTheme().typography().caption;
    style.weight = QFont::DemiBold;
    style.pixelSize = props_.grouped ? style_.groupedTitleSize : style_.titleSize;
    style.color = props_.shown ? theme.colorScheme().accent : theme.colorScheme().textMuted;
    return style;
}

QString VexoDataTableHeaderCell::arrow() const {
    if (!props_.shown) return {};
    return *props_.shown == VexoDataTableSortDirection::ascending ? QStringLiteral("↑") : QStringLiteral("↓");
}

int VexoDataTableHeaderCell::arrowWidth() const {
    if (!props_.shown) return 0;
    const QFont font = theme_.data().toolkitTheme().typography().bodyStrong.font();
    return style_.arrowGap + static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(arrow())));
}

QRect VexoDataTableHeaderCell::contentRect() const {
    const QRect box = rect().adjusted(style_.headerInset, 0, -style_.headerInset, 0);
    const QFont font = titleStyle().font();
    const int natural =
        static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(props_.column.title)));
    return alignedIn(box, natural + arrowWidth(), props_.column.alignment);
}

QRect VexoDataTableHeaderCell::titleBox() const {
    const QRect content = contentRect();
    return {content.left(), content.top(), std::max(0, content.width() - arrowWidth()), content.height()};
}

QStringList VexoDataTableHeaderCell::titleLines() const {
    return detail::wordLines(props_.column.title, titleStyle().font(), titleBox().width(),
                             style_.maxHeaderLines);
}

bool VexoDataTableHeaderCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoDataTableHeaderCell::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    QPainter painter(this);
    if (isInteractive() && (hovered_ || pressed_ || hasFocus()))
        painter.fillRect(rect(), colors.surfaceHover);
    if (props_.startDivider) drawStartDivider(painter, this, colors.divider, style_.lineWidth);

    const VexoTextStyle title = titleStyle();
    const QFont titleFont = title.font();
    const int arrowPart = arrowWidth();
    const QRect titleBox = this->titleBox();
    painter.setFont(titleFont);
    painter.setPen(title.color);
    paintLines(painter, titleBox, titleLines(), titleFont, Qt::AlignLeft);
    if (props_.shown) {
        const VexoTextStyle arrowStyle =
            theme.toolkitTheme().typography().bodyStrong.withColor(colors.accent);
        painter.setFont(arrowStyle.font());
        painter.setPen(arrowStyle.color);
        const QRect arrowBox(titleBox.right() + 1 + style_.arrowGap, titleBox.top(),
                             arrowPart - style_.arrowGap, titleBox.height());
        painter.drawText(arrowBox, Qt::AlignLeft | Qt::AlignVCenter, arrow());
    }
}

void VexoDataTableHeaderCell::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && isInteractive()) {
        pressed_ = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VexoDataTableHeaderCell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        update();
        event->accept();
        if (rect().contains(event->position().toPoint())) activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void VexoDataTableHeaderCell::keyPressEvent(QKeyEvent *event) {
    if (isInteractive() && isActivationKey(event) && !event->isAutoRepeat()) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VexoDataTableHeaderCell::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void VexoDataTableHeaderCell::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void VexoDataTableHeaderCell::focusInEvent(QFocusEvent *event) {
    update();
    QWidget::focusInEvent(event);
}

void VexoDataTableHeaderCell::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}

// Group header.

VexoDataTableGroupHeader::VexoDataTableGroupHeader(QWidget *parent) : QWidget(parent) {
    setRole(this, QAccessible::ColumnHeader);
}

void VexoDataTableGroupHeader::setTitle(const QString &title, bool startDivider) {
    title_ = title;
    startDivider_ = startDivider;
    setToolTip(title);
    setAccessibleName(title);
    update();
}

VexoTextStyle VexoDataTableGroupHeader::titleStyle() const {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle style = theme.toolkitTheme().typography().caption;
    style.weight = QFont::DemiBold;
    style.pixelSize = style_.groupTitleSize;
    style.color = theme.colorScheme().textPrimary;
    return style;
}

bool VexoDataTableGroupHeader::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoDataTableGroupHeader::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - style_.lineWidth, width(), style_.lineWidth), colors.divider);
    if (startDivider_) drawStartDivider(painter, this, colors.divider, style_.lineWidth);
    if (title_.isEmpty()) return;
    const VexoTextStyle style = titleStyle();
    const QFont font = style.font();
    painter.setFont(font);
    painter.setPen(style.color);
    paintLines(painter, titleBox(), titleLines(), font, Qt::AlignHCenter);
}

QRect VexoDataTableGroupHeader::titleBox() const {
    return rect().adjusted(style_.headerInset, 0, -style_.headerInset, -style_.lineWidth);
}

QStringList VexoDataTableGroupHeader::titleLines() const {
    return detail::wordLines(title_, titleStyle().font(), titleBox().width(), style_.maxHeaderLines);
}

// Body row.

class VexoDataTableRowSurface : public QWidget {
public:
    VexoDataTableRowSurface(QWidget *parent, std::function<void(const QString &, bool)> onHover)
        : QWidget(parent), onHover_(std::move(onHover)) {
        setAttribute(Qt::WA_Hover);
        setRole(this, QAccessible::Row);
    }

    void bind(VexoDataTableRow row, std::optional<QColor> background, bool hovered) {
        row_ = std::move(row);
        background_ = background;
        hovered_ = hovered;
        pressed_ = false;
        const bool pressable = static_cast<bool>(row_.onPressed);
        setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // An opaque row spares the table from painting its own fill under it on every frame.
        setAttribute(Qt::WA_OpaquePaintEvent, !background_ || background_->alpha() == 255);
        setRole(this, pressable ? QAccessible::Button : QAccessible::Row);
        setProperty(accessibleSelectedProperty, row_.selected);
        setAccessibleName(row_.semanticLabel);
        setToolTip(row_.tooltip);
        update();
    }
    const VexoDataTableRow &row() const { return row_; }
    void setHovered(bool hovered) {
        if (hovered == hovered_) return;
        hovered_ = hovered;
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        const QColor fill = hovered_        ? colors.surfaceHover
                            : row_.selected ? colors.accentSoft
                                            : background_.value_or(colors.surface);
        painter.fillRect(rect(), fill);
        painter.fillRect(QRect(0, height() - style_.lineWidth, width(), style_.lineWidth), colors.divider);
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_ = true;
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && pressed_) {
            pressed_ = false;
            event->accept();
            if (rect().contains(event->position().toPoint())) {
                const auto onPressed = row_.onPressed;
                invokeCallback(onPressed);
            }
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void enterEvent(QEnterEvent *event) override {
        const auto onHover = onHover_;
        onHover(row_.key, true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override {
        const auto onHover = onHover_;
        onHover(row_.key, false);
        QWidget::leaveEvent(event);
    }

private:
    std::function<void(const QString &, bool)> onHover_;
    VexoDataTableRow row_;
    std::optional<QColor> background_;  // none: the theme's surface, resolved at paint
    bool hovered_ = false;
    bool pressed_ = false;
    VexoDataTableStyle style_;
    VexoThemeCache theme_{this};
};

VexoDataTableBodyRow::VexoDataTableBodyRow(QWidget *parent,
                                           std::function<void(const QString &, bool)> onHover)
    : QWidget(parent), surface_(new VexoDataTableRowSurface(this, std::move(onHover))) {}

VexoDataTableBodyRow::~VexoDataTableBodyRow() = default;

const QString &VexoDataTableBodyRow::rowKey() const {
    return surface_->row().key;
}

void VexoDataTableBodyRow::setHovered(bool hovered) {
    surface_->setHovered(hovered);
}

void VexoDataTableBodyRow::bind(int index, VexoDataTableRow row,
                                const std::vector<VexoDataTableColumn> &columns,
                                const VexoDataTableLayout &layout, int rowHeight,
                                std::optional<QColor> background, bool hovered) {
    const bool moved = index != index_;
    index_ = index;
    if (moved) {
        const QString number = QString::number(index);
        setObjectName(QStringLiteral("vexo-data-table-row-") + number);
        surface_->setObjectName(QStringLiteral("vexo-data-table-row-surface-") + number);
    }
    if (slots_.size() != columns.size()) {
        for (Slot &slot : slots_) {
            delete slot.text;
            if (slot.widget != nullptr) retire(slot.widget);
        }
        slots_.assign(columns.size(), {});
    }
    const QString prefix =
        QStringLiteral("vexo-data-table-cell-") + QString::number(index) + QLatin1Char('-');
    for (std::size_t c = 0; c < columns.size(); ++c) {
        Slot &slot = slots_[c];
        slot.key = prefix + columns[c].key;
        const auto found = row.cells.constFind(columns[c].key);
        // A widget cell is the page's own control: it is built anew for each binding.
        if (slot.widget != nullptr) {
            retire(slot.widget);
            slot.widget = nullptr;
        }
        if (found == row.cells.constEnd()) {
            if (slot.text != nullptr) slot.text->hide();
            continue;
        }
        const VexoDataTableCell &cell = *found;
        if (const auto *factory = std::get_if<VexoDataTableWidgetCell>(&cell)) {
            if (slot.text != nullptr) slot.text->hide();
            if (factory->build) {
                try {
                    slot.widget = factory->build();
                } catch (...) {
                    detail::reportCallbackError(std::current_exception());
                }
            }
            if (slot.widget != nullptr) {
                slot.widget->setParent(surface_);
                slot.widget->setObjectName(slot.key);
                slot.widget->show();
            }
            continue;
        }
        VexoDataTableTextCell::Props props = std::holds_alternative<VexoDataTableNumericCell>(cell)
                                                 ? std::get<VexoDataTableNumericCell>(cell).textCell()
                                                 : std::get<VexoDataTableTextCell::Props>(cell);
        props.key = slot.key;
        if (slot.text == nullptr) {
            slot.text = new VexoDataTableTextCell(std::move(props), surface_);
        } else {
            slot.text->setProps(std::move(props));
        }
        slot.text->show();
    }
    surface_->bind(std::move(row), background, hovered);
    placeCells(columns, layout, rowHeight);
}

void VexoDataTableBodyRow::placeCells(const std::vector<VexoDataTableColumn> &columns,
                                      const VexoDataTableLayout &layout, int rowHeight) {
    const QSize size(layout.tableWidth, rowHeight);
    if (this->size() != size) resize(size);
    if (surface_->size() != size) surface_->resize(size);
    for (std::size_t c = 0; c < slots_.size() && c < columns.size(); ++c) {
        const VexoDataTableColumn &column = columns[c];
        const VexoDataTableColumnLayout &place = layout.columns[c];
        const QRect box = QRect(place.start, 0, place.width, rowHeight).marginsRemoved(column.padding);
        Slot &slot = slots_[c];
        if (slot.widget != nullptr) {
            const QSize hint = slot.widget->sizeHint().boundedTo(box.size()).expandedTo({0, 0});
            const QRect across = alignedIn(box, hint.width(), column.alignment);
            slot.widget->setGeometry(across.left(), box.top() + (box.height() - hint.height()) / 2,
                                     across.width(), hint.height());
        } else if (slot.text != nullptr && slot.text->isVisibleTo(surface_)) {
            slot.text->setGeometry(alignedIn(box, slot.text->naturalWidth(), column.alignment));
        }
    }
}

}  // namespace vexo::detail
