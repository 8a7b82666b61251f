#include "vexo_ui/controls/vexo_toolkit_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

VexoToolkitButton::VexoToolkitButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(bool(props_.onPressed));
    if (props_.content) {
        props_.content->setParent(this);
        props_.content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (props_.height) setFixedHeight(*props_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { invokeCallback(props_.onPressed); });
}

QColor VexoToolkitButton::background() const {
    const VexoThemeData &theme = theme_.data();
    if (isDown()) return theme.colorScheme().borderStrong;
    if (hovered_ && isEnabled()) return theme.colorScheme().surfaceHover;
    return theme.toolkitTheme().cardColor();
}

QSize VexoToolkitButton::sizeHint() const {
    const QSize content = props_.content ? props_.content->sizeHint() : QSize();
    return {content.width() + props_.padding.left() + props_.padding.right(),
            props_.height.value_or(content.height() + props_.padding.top() + props_.padding.bottom())};
}

QSize VexoToolkitButton::minimumSizeHint() const {
    return {props_.padding.left() + props_.padding.right(), sizeHint().height()};
}

bool VexoToolkitButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QAbstractButton::event(event);
}

void VexoToolkitButton::resizeEvent(QResizeEvent *) {
    if (props_.content) props_.content->setGeometry(rect().marginsRemoved(props_.padding));
}

void VexoToolkitButton::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);  // Space
}

void VexoToolkitButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoToolkitButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VexoToolkitButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.borderWidth / 2.0;
    painter.setPen(QPen(theme_.data().colorScheme().border, style_.borderWidth));
    painter.setBrush(background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style_.radius, style_.radius);
}

}  // namespace vexo
