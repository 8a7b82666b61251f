#include "vexo_ui/controls/vexo_button.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"
#include "vexo_ui/foundation/vexo_toolkit_theme.h"

namespace vexo {

namespace detail {

void setFocusRing(QWidget *button, const VexoThemeData &theme, int radius, bool shown) {
    if (!shown) {
        button->setGraphicsEffect(nullptr);
        return;
    }
    auto *ring = new VexoShadowEffect(button);
    ring->setShadow(theme.shadows().focusRing, radius);
    button->setGraphicsEffect(ring);
}

bool isActivationKey(const QKeyEvent *event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace detail

QString toString(VexoButtonVariant variant) {
    switch (variant) {
        case VexoButtonVariant::primary:
            return QStringLiteral("VexoButtonVariant.primary");
        case VexoButtonVariant::secondary:
            return QStringLiteral("VexoButtonVariant.secondary");
        case VexoButtonVariant::success:
            return QStringLiteral("VexoButtonVariant.success");
        case VexoButtonVariant::danger:
            return QStringLiteral("VexoButtonVariant.danger");
        case VexoButtonVariant::ghost:
            return QStringLiteral("VexoButtonVariant.ghost");
    }
    return {};
}

VexoButton::VexoButton(Props props, QWidget *parent) : QAbstractButton(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { pressed(); });
    applyProps(nullptr);
}

void VexoButton::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoButton::applyProps(const Props *previous) {
    setObjectName(props_.key);
    setText(props_.text);
    setEnabled(static_cast<bool>(props_.onPressed));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    for (QWidget *part : {props_.content, props_.leading}) {
        if (part != nullptr && part->parent() != this) part->setParent(this);
        if (part != nullptr) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            part->show();
        }
    }
    if (previous != nullptr) {
        for (QWidget *old : {previous->content, previous->leading}) {
            if (old != nullptr && old != props_.content && old != props_.leading) old->deleteLater();
        }
    }
    setSizePolicy(props_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

void VexoButton::pressed() {
    const auto onPressed = props_.onPressed;
    invokeCallback(onPressed);
}

bool VexoButton::isFilled() const {
    if (props_.color) return true;
    return props_.variant == VexoButtonVariant::primary || props_.variant == VexoButtonVariant::success ||
           props_.variant == VexoButtonVariant::danger;
}

QColor VexoButton::background() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return colors.surfaceSunken;
    QColor fill;
    if (props_.color) {
        fill = *props_.color;
    } else {
        switch (props_.variant) {
            case VexoButtonVariant::primary:
                fill = colors.accent;
                break;
            case VexoButtonVariant::secondary:
                fill = colors.surface;
                break;
            case VexoButtonVariant::success:
                fill = colors.success;
                break;
            case VexoButtonVariant::danger:
                fill = colors.danger;
                break;
            case VexoButtonVariant::ghost:
                fill = style_.ghostFill;
                break;
        }
    }
    if (isDown()) {
        return vexoBlend(fill, colors.background,
                         isFilled() ? style_.pressedFilledBlend : style_.pressedOtherBlend);
    }
    if (hovered_) {
        if (props_.variant == VexoButtonVariant::primary && !props_.color) return colors.accentHover;
        if (isFilled()) return vexoBlend(fill, colors.textPrimary, style_.hoverFilledBlend);
        return colors.surfaceHover;
    }
    return fill;
}

QColor VexoButton::contentColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return colors.textDisabled;
    // On the theme's own accent the theme says what reads: white on the dark theme's light teal
    // would not.
    if (props_.variant == VexoButtonVariant::primary && !props_.color) return colors.onAccent;
    return isFilled() ? style_.filledContent : colors.textPrimary;
}

std::optional<QColor> VexoButton::outlineColor() const {
    if (props_.variant != VexoButtonVariant::secondary || props_.color) return std::nullopt;
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return hovered_ ? colors.borderStrong : colors.border;
}

QSize VexoButton::leadingSize() const {
    if (props_.leading != nullptr) return props_.leading->sizeHint();
    if (props_.leadingGlyph) return {style_.leadingGlyphSize, style_.leadingGlyphSize};
    return {};
}

QSize VexoButton::contentSize() const {
    if (props_.content != nullptr) return props_.content->sizeHint();
    // Rounded up: a width rounded down would make the text elide itself.
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(props_.text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize VexoButton::sizeHint() const {
    const QSize leading = leadingSize();
    int width = 2 * style_.horizontalPadding + contentSize().width();
    if (!leading.isEmpty()) width += leading.width() + style_.gap;
    const int height = props_.height.value_or(theme_.data().density().controlHeight);
    return {width, height};
}

VexoButton::Row VexoButton::row() const {
    const QSize leading = leadingSize();
    const QRect inner = rect().adjusted(style_.horizontalPadding, 0, -style_.horizontalPadding, 0);
    const int leadingWidth = leading.isEmpty() ? 0 : leading.width() + style_.gap;
    // The content may shrink; the row is centred in what is left.
    const int contentWidth = std::min(contentSize().width(), std::max(0, inner.width() - leadingWidth));
    const int rowWidth = leadingWidth + contentWidth;
    const int left = inner.left() + (inner.width() - rowWidth) / 2;
    Row result;
    if (!leading.isEmpty()) {
        result.leading = QRect(left, (height() - leading.height()) / 2, leading.width(), leading.height());
    }
    const int contentHeight = std::min(contentSize().height(), height());
    result.content = QRect(left + leadingWidth, (height() - contentHeight) / 2, contentWidth, contentHeight);
    return result;
}

void VexoButton::resizeEvent(QResizeEvent *) {
    const Row layout = row();
    if (props_.leading != nullptr) props_.leading->setGeometry(layout.leading);
    if (props_.content != nullptr) props_.content->setGeometry(layout.content);
}

bool VexoButton::event(QEvent *event) {
    // The text is measured in the font the button ends up with inside its scope.
    if (event->type() == QEvent::FontChange) updateGeometry();
    if (theme_.refreshOn(event)) {
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}

void VexoButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, style_.radius, style_.radius);
    painter.fillPath(shape, background());
    if (const auto outline = outlineColor()) {
        const qreal half = style_.outlineWidth / 2.0;
        painter.setPen(QPen(*outline, style_.outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), style_.radius - half,
                                style_.radius - half);
    }
    const Row layout = row();
    const QColor content = contentColor();
    if (props_.leading == nullptr && props_.leadingGlyph) {
        VexoIcon::paint(painter, layout.leading, *props_.leadingGlyph, style_.leadingGlyphSize, content);
    }
    if (props_.content == nullptr) {
        painter.setPen(content);
        painter.setFont(font());
        const QString shown =
            QFontMetrics(font()).elidedText(props_.text, Qt::ElideRight, layout.content.width());
        painter.drawText(layout.content, Qt::AlignCenter, shown);
    }
}

void VexoButton::keyPressEvent(QKeyEvent *event) {
    if (detail::isActivationKey(event) && isEnabled() && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void VexoButton::focusInEvent(QFocusEvent *event) {
    QAbstractButton::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showFocusRing(true);
}

void VexoButton::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    showFocusRing(false);
}

void VexoButton::showFocusRing(bool shown) {
    detail::setFocusRing(this, theme_.data(), style_.radius, shown);
}

void VexoButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace vexo
