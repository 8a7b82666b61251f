#include "vexo_ui/filters/vexo_combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionFrame>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace vexo {

VexoComboBox::VexoComboBox(Props props, QWidget *parent) : QComboBox(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setAccessibleName(props_.accessibleName);
    setFixedHeight(style_.comboHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    fill();
    // activated() comes only from the user's picks, so the owner's own changes report nothing.
    connect(this, &QComboBox::activated, this, [this](int index) { report(index); });
}

void VexoComboBox::setProps(Props props) {
    const bool itemsChanged = props.items != props_.items || props.selected != props_.selected ||
                              props.placeholder != props_.placeholder;
    props_ = std::move(props);
    setObjectName(props_.key);
    setAccessibleName(props_.accessibleName);
    if (itemsChanged) fill();
    update();
}

void VexoComboBox::fill() {
    const QSignalBlocker blocker(this);
    clear();
    int shown = props_.placeholder.isEmpty() ? 0 : -1;
    leadingWidth_ = 0;
    for (const Item &item : props_.items) {
        if (item.value == props_.selected) shown = count();
        addItem(leadingIcon(item), item.label, item.value);
    }
    if (leadingWidth_ > 0) setIconSize(QSize(leadingWidth_, leadingWidth_));
    setCurrentIndex(props_.items.isEmpty() ? -1 : shown);
}

// The leading widget drawn once into the item's icon, in this box's theme.
QIcon VexoComboBox::leadingIcon(const Item &item) {
    if (!props_.leading) return {};
    QWidget *widget = props_.leading(item);
    if (widget == nullptr) return {};
    widget->setParent(this);
    widget->hide();
    widget->resize(widget->sizeHint());
    leadingWidth_ = std::max({leadingWidth_, widget->width(), widget->height()});
    const QPixmap pixmap = widget->grab();
    delete widget;
    return QIcon(pixmap);
}

QString VexoComboBox::currentValue() const {
    return currentIndex() < 0 ? QString() : itemData(currentIndex()).toString();
}

void VexoComboBox::choose(const QString &value) {
    const int index = findData(value);
    if (index < 0) return;
    setCurrentIndex(index);
    report(index);
}

void VexoComboBox::report(int index) {
    if (index < 0 || !props_.onChanged) return;
    invokeCallback(props_.onChanged, itemData(index).toString());
}

QSize VexoComboBox::sizeHint() const {
    return {QComboBox::sizeHint().width(), style_.comboHeight};
}

QSize VexoComboBox::minimumSizeHint() const {
    return {2 * style_.comboPadding + style_.comboChevronSize, style_.comboHeight};
}

void VexoComboBox::showPopup() {
    // The closed box is painted here; the toolkit's style draws the popup. A style set on a widget
    // does not reach its children, and setting it makes the popup, so the popup's parts get it when
    // the popup is first wanted.
    if (style() != vexoToolkitStyle()) {
        setStyle(vexoToolkitStyle());
        for (QWidget *part : {static_cast<QWidget *>(view()), view()->parentWidget()})
            if (part != nullptr) part->setStyle(vexoToolkitStyle());
    }
    popupOpen_ = true;
    QComboBox::showPopup();
    update();
}

void VexoComboBox::hidePopup() {
    popupOpen_ = false;
    QComboBox::hidePopup();
    update();
}

bool VexoComboBox::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QComboBox::event(event);
}

void VexoComboBox::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The box is the toolkit's input panel, so that a combo box sits among text inputs unnoticed.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 1;
    if (popupOpen_) frame.state |= QStyle::State_HasFocus;
    vexoToolkitStyle()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    const QRect chevron(width() - style_.comboPadding - style_.comboChevronSize,
                        (height() - style_.comboChevronSize) / 2, style_.comboChevronSize,
                        style_.comboChevronSize);
    VexoIcon::paint(painter, QRectF(chevron), VexoIcon::chevronDown, style_.comboChevronSize,
                    isEnabled() ? colors.textSecondary : colors.textDisabled);

    VexoTextStyle text = theme_.data().toolkitTheme().typography().body;
    text.pixelSize = style_.comboTextPixelSize;
    int left = style_.comboPadding;
    if (currentIndex() < 0) {
        painter.setPen(isEnabled() ? colors.textMuted : colors.textDisabled);
        const QRect label(left, 0, chevron.left() - style_.comboChevronGap - left, height());
        vexoDrawTextLines(painter, label, props_.placeholder, text.font(), style_.comboLines);
        return;
    }
    if (const QIcon icon = itemIcon(currentIndex()); !icon.isNull() && leadingWidth_ > 0) {
        icon.paint(&painter, QRect(left, (height() - leadingWidth_) / 2, leadingWidth_, leadingWidth_));
        left += leadingWidth_ + style_.comboPadding;
    }
    painter.setPen(isEnabled() ? colors.textPrimary : colors.textDisabled);
    const QRect label(left, 0, chevron.left() - style_.comboChevronGap - left, height());
    vexoDrawTextLines(painter, label, currentText(), text.font(), style_.comboLines);
}

}  // namespace vexo
