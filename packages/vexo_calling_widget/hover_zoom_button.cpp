#include "vexo_calling_widget/hover_zoom_button.h"

#include <QAccessibleWidget>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// A painted button to assistive technology: named by its accessible name or else its tooltip,
// disabled as its props say, and pressed through the same tap a click makes.
class HoverZoomButtonAccessible : public QAccessibleWidget {
public:
    explicit HoverZoomButtonAccessible(HoverZoomButton *button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!zoom()->props().enabled) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && zoom()->accessibleName().isEmpty()) return zoom()->toolTip();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return zoom()->props().enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override {
        if (action == pressAction()) zoom()->tap();
    }

private:
    HoverZoomButton *zoom() const { return static_cast<HoverZoomButton *>(widget()); }
};

QAccessibleInterface *hoverZoomButtonAccessible(const QString &, QObject *object) {
    if (auto *button = qobject_cast<HoverZoomButton *>(object)) return new HoverZoomButtonAccessible(button);
    return nullptr;
}

}  // namespace

// Draws its widget scaled about the centre; the widget's geometry and input stay as laid out.
class HoverZoomButton::ScaleEffect : public QGraphicsEffect {
public:
    explicit ScaleEffect(QObject *parent) : QGraphicsEffect(parent) {}
    void setScale(double scale) {
        if (scale == scale_) return;
        scale_ = scale;
        updateBoundingRect();
        update();
    }
    double scale() const { return scale_; }

    QRectF boundingRectFor(const QRectF &rect) const override {
        const double grow = std::max(0.0, scale_ - 1.0);
        return rect.adjusted(-rect.width() * grow / 2, -rect.height() * grow / 2, rect.width() * grow / 2,
                             rect.height() * grow / 2);
    }

protected:
    // In device coordinates, as the kit's shadow works: the logical path offsets a child's source
    // twice when its parent is rendered into an image.
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap source =
            sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        if (source.isNull()) return;
        const QPointF centre = QPointF(offset) + QPointF(source.width(), source.height()) / 2;
        const QTransform saved = painter->worldTransform();
        QTransform zoom;
        zoom.translate(centre.x(), centre.y());
        zoom.scale(scale_, scale_);
        zoom.translate(-centre.x(), -centre.y());
        painter->setWorldTransform(zoom);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, source);
        painter->setWorldTransform(saved);
    }

private:
    double scale_ = 1.0;
};

HoverZoomButton::HoverZoomButton(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = (QAccessible::installFactory(hoverZoomButtonAccessible), true);
    Q_UNUSED(accessibleInstalled);
    stage_ = new QWidget(this);
    auto *layout = new QVBoxLayout(stage_);
    layout->setContentsMargins(0, 0, 0, 0);
    applyProps(nullptr);
}

HoverZoomButton::~HoverZoomButton() = default;

void HoverZoomButton::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void HoverZoomButton::applyProps(const Props *previous) {
    setObjectName(props_.key);
    if (previous == nullptr || previous->child != props_.child) {
        if (previous != nullptr && previous->child != nullptr) previous->child->deleteLater();
        if (props_.child != nullptr) {
            stage_->layout()->addWidget(props_.child);
            props_.child->show();
        }
        updateGeometry();
    }
    setCursor(props_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!props_.enabled) {
        pressed_ = false;
        setHovered(false, false);
    } else if (underMouse() && !hovered_) {
        setHovered(true, true);
    }
}

double HoverZoomButton::scale() const {
    if (zoom_ == nullptr) return to_;
    return from_ + (to_ - from_) * zoom_->value();
}

void HoverZoomButton::setHovered(bool hovered, bool animated) {
    hovered_ = hovered;
    const double target = hovered ? style_.hoveredScale : 1.0;
    if (!animated) {
        zoom_.reset();
        from_ = to_ = target;
        applyScale();
        return;
    }
    from_ = scale();
    to_ = target;
    zoom_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.duration, VexoCurve::easeOut,
                                            [this] { applyScale(); });
    zoom_->start();
}

// The effect exists only while the child is drawn at another scale: at rest it paints directly, as
// every other widget does, and costs nothing.
void HoverZoomButton::applyScale() {
    const double now = scale();
    if (now == 1.0) {
        if (effect_ != nullptr) {
            stage_->setGraphicsEffect(nullptr);  // deletes it
            effect_ = nullptr;
        }
        return;
    }
    if (effect_ == nullptr) {
        effect_ = new ScaleEffect(stage_);
        stage_->setGraphicsEffect(effect_);
    }
    effect_->setScale(now);
}

QSize HoverZoomButton::sizeHint() const {
    return props_.child != nullptr ? props_.child->sizeHint() : QSize();
}

void HoverZoomButton::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    stage_->setGeometry(rect());
}

void HoverZoomButton::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (props_.enabled && !hovered_) setHovered(true, true);
}

void HoverZoomButton::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    pressed_ = false;
    if (hovered_) setHovered(false, true);
}

void HoverZoomButton::mousePressEvent(QMouseEvent *event) {
    if (!props_.enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    event->accept();
}

void HoverZoomButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool tap = pressed_ && props_.enabled && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tap) invokeCallback(props_.onTap);
}

void HoverZoomButton::tap() {
    if (props_.enabled) invokeCallback(props_.onTap);
}

}  // namespace vexo
