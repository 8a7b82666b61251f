#include "vexo_ui/table/vexo_data_table_text_cell.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "vexo_ui/foundation/vexo_toolkit_theme.h"

namespace vexo {

namespace detail {

QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) return {};
    const QFontMetrics metrics(font);
    // The common case of a table: the text fits on one line.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {text};
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace detail

VexoDataTableTextCell::VexoDataTableTextCell(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_TransparentForMouseEvents, props_.tooltip.isEmpty());
    setObjectName(props_.key);
    setToolTip(props_.tooltip);
    relayout();
}

void VexoDataTableTextCell::setProps(Props props) {
    if (props == props_) return;
    const bool geometry = props.text != props_.text || props.style != props_.style ||
                          props.monospace != props_.monospace || props.maxLines != props_.maxLines;
    props_ = std::move(props);
    if (objectName() != props_.key) setObjectName(props_.key);
    // A tooltip needs the cell to see the pointer; without one the row below takes every event.
    setAttribute(Qt::WA_TransparentForMouseEvents, props_.tooltip.isEmpty());
    setToolTip(props_.tooltip);
    if (geometry) {
        relayout();
        updateGeometry();
    }
    update();
}

VexoTextStyle VexoDataTableTextCell::textStyle() const {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle style = props_.style.value_or(
        theme.toolkitTheme().typography().caption.withColor(theme.colorScheme().textPrimary));
    return props_.monospace ? vexoMonospaceTextStyle(style) : style;
}

void VexoDataTableTextCell::relayout() {
    const VexoTextStyle style = textStyle();
    font_ = style.font();
    color_ = style.color;
    linesWidth_ = -1;
}

int VexoDataTableTextCell::naturalWidth() const {
    return static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(props_.text)));
}

QSize VexoDataTableTextCell::sizeHint() const {
    return {naturalWidth(), QFontMetrics(font_).height()};
}

bool VexoDataTableTextCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        relayout();
        update();
    }
    return QWidget::event(event);
}

void VexoDataTableTextCell::resizeEvent(QResizeEvent *) {
    linesWidth_ = -1;
}

void VexoDataTableTextCell::paintEvent(QPaintEvent *) {
    if (linesWidth_ != width()) {
        lines_ = detail::elidedLines(props_.text, font_, width(), props_.maxLines);
        linesWidth_ = width();
    }
    if (lines_.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    const QFontMetrics metrics(font_);
    const int lineHeight = metrics.height();
    const int total = lineHeight * static_cast<int>(lines_.size());
    int top = (height() - total) / 2;
    for (const QString &line : lines_) {
        painter.drawText(QRect(0, top, width(), lineHeight), props_.textAlign | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

}  // namespace vexo
