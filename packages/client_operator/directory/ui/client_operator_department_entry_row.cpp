#include "client_operator/directory/ui/client_operator_department_entry_row.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

// At most two lines of `text` in `width`, the second cut with an ellipsis.
QStringList twoLines(const QString &text, const QFont &font, int width) {
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return {text};
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = text.left(first.textLength()).trimmed();
    const QString rest = text.mid(first.textLength()).trimmed();
    if (rest.isEmpty()) return {head};
    return {head, metrics.elidedText(rest, Qt::ElideRight, width)};
}

}  // namespace

ClientOperatorDepartmentEntryRow::ClientOperatorDepartmentEntryRow(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(style_.rowExtent);
    setCursor(Qt::PointingHandCursor);
    setObjectName(props_.key);
}

void ClientOperatorDepartmentEntryRow::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    update();
}

void ClientOperatorDepartmentEntryRow::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    update();
}

QSize ClientOperatorDepartmentEntryRow::sizeHint() const {
    return {320, style_.rowExtent};
}

bool ClientOperatorDepartmentEntryRow::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientOperatorDepartmentEntryRow::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    const auto &type = theme.toolkitTheme().typography();
    QPainter painter(this);
    if (hovered_) painter.fillRect(rect(), colors.surfaceHover);

    int x = props_.row.depth * style_.departmentIndentPerLevel + style_.departmentBaseIndent;
    const QRectF chevron(x, (height() - style_.chevronSize) / 2.0, style_.chevronSize, style_.chevronSize);
    VexoIcon::paint(painter, chevron, props_.row.expanded ? VexoIcon::chevronDown : VexoIcon::chevronRight,
                    style_.chevronSize, colors.textMuted);
    x += style_.chevronSize + style_.gap;

    const QFont countFont = type.body.font();
    const QString count = QString::number(props_.row.userCount);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    const int countLeft = width() - style_.rightPadding - countWidth;
    painter.setFont(countFont);
    painter.setPen(colors.textMuted);
    painter.drawText(QRect(countLeft, 0, countWidth, height()), Qt::AlignRight | Qt::AlignVCenter, count);

    const QFont titleFont = type.bodyStrong.font();
    const int titleWidth = std::max(0, countLeft - style_.gap - x);
    const QStringList lines = twoLines(props_.row.title, titleFont, titleWidth);
    const int lineHeight = QFontMetrics(titleFont).height();
    const int top = (height() - lineHeight * int(lines.size())) / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.textPrimary);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(x, top + i * lineHeight, titleWidth, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

void ClientOperatorDepartmentEntryRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        // The toggle re-binds this row: the callback must outlive its replacement.
        const auto onToggle = props_.onToggle;
        invokeCallback(onToggle);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ClientOperatorDepartmentEntryRow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    setHovered(true);
    if (hoverChanged_) hoverChanged_(props_.key, true);
}

void ClientOperatorDepartmentEntryRow::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setHovered(false);
    if (hoverChanged_) hoverChanged_(props_.key, false);
}

}  // namespace vexo
