#include "vexo_ui/filters/vexo_check_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

VexoCheckBox::VexoCheckBox(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QString tip = props_.secondLine.isEmpty() ? props_.text : props_.text + u'\n' + props_.secondLine;
    if (!tip.isEmpty()) setToolTip(tip);
    setAccessibleName(props_.semanticLabel.isEmpty() ? props_.text : props_.semanticLabel);
    if (props_.leading != nullptr) props_.leading->setParent(this);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VexoCheckBox::setState(Qt::CheckState state) {
    if (state == props_.state) return;
    props_.state = state;
    update();
}

void VexoCheckBox::setText(const QString &text) {
    if (text == props_.text) return;
    props_.text = text;
    setToolTip(text);
    update();
}

QRect VexoCheckBox::boxRect() const {
    return QRect(props_.horizontalPadding, (height() - style_.checkSize) / 2, style_.checkSize,
                 style_.checkSize);
}

QSize VexoCheckBox::sizeHint() const {
    int width = props_.horizontalPadding * 2 + style_.checkSize;
    if (!props_.text.isEmpty()) {
        QFont font = theme_.data().toolkitTheme().typography().body.font();
        font.setPixelSize(style_.textPixelSize);
        width += style_.checkGap + QFontMetrics(font).horizontalAdvance(props_.text);
    }
    return {width, style_.checkSize};
}

bool VexoCheckBox::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoCheckBox::resizeEvent(QResizeEvent *) {
    if (props_.leading == nullptr) return;
    const QRect box = boxRect();
    const int size = props_.leadingWidth;
    props_.leading->setGeometry(box.right() + 1 + style_.checkGap, (height() - size) / 2, size, size);
}

void VexoCheckBox::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (props_.background == VexoCheckBoxBackground::sunken) painter.fillRect(rect(), colors.surfaceSunken);
    if (props_.background == VexoCheckBoxBackground::accentSoft) painter.fillRect(rect(), colors.accentSoft);

    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool filled = props_.state != Qt::Unchecked;
    QColor fill = filled ? colors.accent : colors.surface;
    if (filled && (pressed_ || underMouse())) fill = colors.accentHover;
    painter.setPen(
        QPen(filled ? fill : (underMouse() ? colors.accent : colors.borderStrong), style_.checkBorder));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, style_.checkRadius, style_.checkRadius);
    if (props_.state == Qt::Checked) {
        VexoIcon::paint(painter, box, VexoIcon::checkMark, style_.checkSize - 4, colors.onAccent);
    } else if (props_.state == Qt::PartiallyChecked) {
        const QRectF bar(box.left() + 4, box.center().y() - 1, box.width() - 8, 2);
        painter.fillRect(bar, colors.onAccent);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), style_.checkRadius + 2, style_.checkRadius + 2);
    }

    if (props_.text.isEmpty()) return;
    int left = boxRect().right() + 1 + style_.checkGap;
    if (props_.leading != nullptr) left += props_.leadingWidth + style_.statusMarkGap;
    const QRect textBox(left, 0, std::max(0, width() - left - props_.horizontalPadding), height());
    VexoTextStyle text = theme.toolkitTheme().typography().body.withColor(colors.textPrimary);
    text.pixelSize = style_.textPixelSize;
    if (props_.strong) text.weight = static_cast<QFont::Weight>(style_.strongWeight);
    const QFont font = text.font();
    painter.setPen(text.color);
    if (props_.secondLine.isEmpty()) {
        painter.setFont(font);
        vexoDrawTextLines(painter, textBox, props_.text, font, props_.textLines);
        return;
    }
    VexoTextStyle muted = text.withColor(colors.textMuted);
    muted.pixelSize = style_.mutedPixelSize;
    muted.weight = QFont::Normal;
    const QFont mutedFont = muted.font();
    const int first = QFontMetrics(font).height();
    const int second = QFontMetrics(mutedFont).height();
    const int top = (height() - first - second) / 2;
    painter.setFont(font);
    vexoDrawTextLines(painter, QRect(left, top, textBox.width(), first), props_.text, font, 1);
    painter.setPen(muted.color);
    painter.setFont(mutedFont);
    vexoDrawTextLines(painter, QRect(left, top + first, textBox.width(), second), props_.secondLine,
                      mutedFont, 1);
}

void VexoCheckBox::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void VexoCheckBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) press();
}

void VexoCheckBox::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VexoCheckBox::press() {
    invokeCallback(props_.onPressed);
}

}  // namespace vexo
