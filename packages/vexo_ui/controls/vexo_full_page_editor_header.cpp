#include "vexo_ui/controls/vexo_full_page_editor_header.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// The header's band, in the page background.
class HeaderSurface : public QWidget {
public:
    HeaderSurface() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().background);
    }

private:
    VexoThemeCache theme_{this};
};

// A tab is a button that is selected or not; Qt would call a checkable button a check box.
class EditorTabAccessible : public QAccessibleWidget {
public:
    explicit EditorTabAccessible(VexoEditorTabButton *tab) : QAccessibleWidget(tab, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return tab()->props().item.label;
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tab()->props().selected;
        return state;
    }
    QStringList actionNames() const override {
        return tab()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override {
        if (name == pressAction() && tab()->isEnabled()) tab()->click();
    }

private:
    VexoEditorTabButton *tab() const { return static_cast<VexoEditorTabButton *>(widget()); }
};

QAccessibleInterface *editorTabAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("vexo::VexoEditorTabButton") && object != nullptr &&
        object->isWidgetType()) {
        return new EditorTabAccessible(static_cast<VexoEditorTabButton *>(object));
    }
    return nullptr;
}

}  // namespace

VexoEditorTabButton::VexoEditorTabButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(editorTabAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const auto onPressed = props_.onPressed;
        invokeCallback(onPressed);
    });
    applyProps();
}

void VexoEditorTabButton::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void VexoEditorTabButton::applyProps() {
    setObjectName(props_.item.key);
    setText(props_.item.label);
    setAccessibleName(props_.item.label);
    setEnabled(static_cast<bool>(props_.onPressed));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedSize(style_.tabWidth, style_.tabHeight);
    update();
}

QSize VexoEditorTabButton::sizeHint() const {
    return {style_.tabWidth, style_.tabHeight};
}

QColor VexoEditorTabButton::fill() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (props_.selected) return colors.surface;
    if (isDown()) return colors.borderStrong;
    if (hovered_) return colors.surfaceHover;
    return colors.background;
}

void VexoEditorTabButton::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(style_.inertOpacity);
    const qreal w = width();
    const qreal h = height();
    const qreal left = props_.first ? style_.tabRadius : 0;
    const qreal right = props_.last ? style_.tabRadius : 0;

    QPainterPath shape;
    shape.moveTo(0, h);
    shape.lineTo(0, left);
    shape.arcTo(QRectF(0, 0, 2 * left, 2 * left), 180, -90);
    shape.lineTo(w - right, 0);
    shape.arcTo(QRectF(w - 2 * right, 0, 2 * right, 2 * right), 90, -90);
    shape.lineTo(w, h);
    shape.closeSubpath();
    painter.fillPath(shape, fill());

    // The top and left edges always, the right one on the last tab: neighbours share one line.
    const qreal half = style_.tabBorderWidth / 2.0;
    const qreal innerLeft = std::max<qreal>(0, left - half);
    const qreal innerRight = std::max<qreal>(0, right - half);
    QPainterPath edge;
    edge.moveTo(half, h);
    edge.lineTo(half, half + innerLeft);
    edge.arcTo(QRectF(half, half, 2 * innerLeft, 2 * innerLeft), 180, -90);
    if (props_.last) {
        edge.lineTo(w - half - innerRight, half);
        edge.arcTo(QRectF(w - half - 2 * innerRight, half, 2 * innerRight, 2 * innerRight), 90, -90);
        edge.lineTo(w - half, h);
    } else {
        edge.lineTo(w, half);
    }
    painter.setPen(QPen(theme.colorScheme().border, style_.tabBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);

    const VexoTextStyle label =
        theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textPrimary);
    painter.setFont(label.font());
    painter.setPen(label.color);
    const QRect textBox = rect().adjusted(style_.tabRadius, 0, -style_.tabRadius, 0);
    painter.drawText(
        textBox, Qt::AlignCenter,
        QFontMetrics(label.font()).elidedText(props_.item.label, Qt::ElideRight, textBox.width()));
}

void VexoEditorTabButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VexoEditorTabButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

VexoFullPageEditorHeader::VexoFullPageEditorHeader(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    surface_ = new HeaderSurface;
    surface_->setObjectName(QStringLiteral("vexo-full-page-editor-header-surface"));
    surface_->setFixedHeight(style_.surfaceHeight);
    auto *band = new QVBoxLayout(surface_);
    band->setContentsMargins(style_.horizontalPadding, 0, style_.horizontalPadding, 0);
    band->setSpacing(0);
    band->addStretch(1);
    row_ = new QHBoxLayout;
    row_->setSpacing(0);
    band->addLayout(row_);
    column->addWidget(surface_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyProps(nullptr);
}

void VexoFullPageEditorHeader::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoFullPageEditorHeader::applyProps(const Props *previous) {
    setObjectName(props_.key);
    // Rebuilt from the props: the row holds the title, then the tabs.
    while (QLayoutItem *item = row_->takeAt(0)) delete item;
    if (previous != nullptr && previous->title != nullptr && previous->title != props_.title) {
        previous->title->deleteLater();
    }
    if (props_.title != nullptr) {
        props_.title->setParent(surface_);
        row_->addWidget(props_.title, 1, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        row_->addStretch(1);
    }
    const int count = static_cast<int>(props_.tabs.size());
    while (static_cast<int>(tabButtons_.size()) > count) {
        tabButtons_.back()->deleteLater();
        tabButtons_.back()->hide();
        tabButtons_.pop_back();
    }
    for (int i = 0; i < count; ++i) {
        VexoEditorTabButton::Props tab{
            .item = props_.tabs[std::size_t(i)],
            .selected = i == props_.selectedIndex,
            .first = i == 0,
            .last = i == count - 1,
            .onPressed = props_.onTabSelected ? std::function<void()>([this, i] {
                const auto onTabSelected = props_.onTabSelected;
                invokeCallback(onTabSelected, i);
            })
                                              : std::function<void()>(),
        };
        if (i < static_cast<int>(tabButtons_.size())) {
            tabButtons_[std::size_t(i)]->setProps(std::move(tab));
        } else {
            tabButtons_.push_back(new VexoEditorTabButton(std::move(tab), surface_));
        }
        row_->addWidget(tabButtons_[std::size_t(i)], 0, Qt::AlignBottom);
        tabButtons_[std::size_t(i)]->show();
    }
    if (props_.busy && busy_ == nullptr) {
        busy_ = new VexoProgressBar({.height = style_.busyHeight,
                                     .key = QStringLiteral("vexo-full-page-editor-header-busy-indicator")});
        static_cast<QVBoxLayout *>(layout())->addWidget(busy_);
    } else if (!props_.busy && busy_ != nullptr) {
        busy_->hide();
        busy_->deleteLater();
        busy_ = nullptr;
    }
    updateGeometry();
}

}  // namespace vexo
