#include "vexo_ui/controls/vexo_radio_button.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// Qt reads a checkable button that is not auto-exclusive as a checkbox; these buttons leave
// exclusivity to their owner and are still radio buttons to assistive technology.
class VexoRadioButtonAccessible : public QAccessibleWidget {
public:
    explicit VexoRadioButtonAccessible(VexoRadioButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = radio()->isChecked();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && radio()->accessibleName().isEmpty()) return radio()->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return radio()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override {
        if (action == pressAction() && radio()->isEnabled()) radio()->click();
    }

private:
    VexoRadioButton *radio() const { return static_cast<VexoRadioButton *>(widget()); }
};

QAccessibleInterface *radioButtonAccessible(const QString &, QObject *object) {
    if (auto *button = qobject_cast<VexoRadioButton *>(object)) return new VexoRadioButtonAccessible(button);
    return nullptr;
}

}  // namespace

VexoRadioButton::VexoRadioButton(Props props, QWidget *parent)
    : QRadioButton(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = (QAccessible::installFactory(radioButtonAccessible), true);
    Q_UNUSED(accessibleInstalled);
    // The owner keeps the group consistent; Qt's own exclusivity would uncheck behind its back.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!props_.enabled || props_.checked) return;
        invokeCallback(props_.onSelected);
    });
    applyProps();
}

void VexoRadioButton::setProps(Props props) {
    const bool same = props.text == props_.text && props.checked == props_.checked &&
                      props.enabled == props_.enabled && props.key == props_.key;
    props_ = std::move(props);
    if (!same) applyProps();
}

void VexoRadioButton::applyProps() {
    setObjectName(props_.key);
    setText(props_.text);
    setChecked(props_.checked);
    setEnabled(props_.enabled);
    setFocusPolicy(props_.enabled ? Qt::StrongFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

QFont VexoRadioButton::textFont() const {
    QFont font = theme_.data().toolkitTheme().typography().body.font();
    font.setPixelSize(style_.textPixelSize);
    return font;
}

QSize VexoRadioButton::sizeHint() const {
    int width = style_.circleSize;
    int height = style_.circleSize;
    if (!props_.text.isEmpty()) {
        const QFontMetrics metrics(textFont());
        width += style_.textGap + metrics.horizontalAdvance(props_.text);
        height = std::max(height, metrics.height());
    }
    return {width + style_.focusRingGap, height + 2 * style_.focusRingGap};
}

bool VexoRadioButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        updateGeometry();
        update();
    }
    return QRadioButton::event(event);
}

void VexoRadioButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QRadioButton::enterEvent(event);
}

void VexoRadioButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QRadioButton::leaveEvent(event);
}

void VexoRadioButton::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!props_.enabled) painter.setOpacity(style_.disabledOpacity);
    const bool active = props_.enabled && (isDown() || hovered_);
    const QRectF circle(QPointF(0.5, (height() - style_.circleSize) / 2.0 + 0.5),
                        QSizeF(style_.circleSize - 1, style_.circleSize - 1));
    QColor ring = props_.checked ? (active ? colors.accentHover : colors.accent)
                                 : (active ? colors.accent : colors.borderStrong);
    painter.setPen(QPen(ring, style_.border));
    painter.setBrush(colors.surface);
    painter.drawEllipse(circle);
    if (props_.checked) {
        const qreal dot = style_.dotSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawEllipse(QRectF(circle.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
    }
    if (hasFocus()) {
        const qreal gap = style_.focusRingGap;
        painter.setPen(QPen(colors.accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-gap, -gap, gap, gap));
    }
    if (props_.text.isEmpty()) return;
    const int left = style_.circleSize + style_.textGap;
    painter.setFont(textFont());
    painter.setPen(colors.textPrimary);
    const QRect textBox(left, 0, std::max(0, width() - left), height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(textFont()).elidedText(props_.text, Qt::ElideRight, textBox.width()));
}

}  // namespace vexo
