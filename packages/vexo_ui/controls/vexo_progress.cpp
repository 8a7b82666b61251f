#include "vexo_ui/controls/vexo_progress.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vexo {
namespace {

// Runs `animation` exactly while `wanted`, making it on first need.
void keepRunning(std::unique_ptr<VexoAnimation> &animation, bool wanted, async::Duration period,
                 VexoCurve curve, QWidget *owner) {
    if (!wanted) {
        animation.reset();
        return;
    }
    if (animation && animation->isRunning()) return;
    animation = std::make_unique<VexoAnimation>(async::Scheduler::current(), period, curve,
                                                [owner] { owner->update(); });
    animation->setRepeating(true);
    animation->start();
}

}  // namespace

VexoProgressRing::VexoProgressRing(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFixedSize(props_.size, props_.size);
}

void VexoProgressRing::setProps(Props props) {
    if (props == props_) return;
    const bool resized = props.size != props_.size;
    props_ = std::move(props);
    setObjectName(props_.key);
    if (resized) setFixedSize(props_.size, props_.size);
    syncAnimation();
    update();
}

bool VexoProgressRing::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoProgressRing::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void VexoProgressRing::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void VexoProgressRing::syncAnimation() {
    keepRunning(animation_, isVisible() && !props_.value.has_value(), style_.ringTurn, VexoCurve::linear,
                this);
}

void VexoProgressRing::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = props_.stroke / 2;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (props_.trackColor) {
        painter.setPen(QPen(*props_.trackColor, props_.stroke));
        painter.drawEllipse(circle);
    }
    QPen active(props_.color.value_or(colors.accent), props_.stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(active);
    // Qt's angles are sixteenths of a degree, counter-clockwise from three o'clock.
    if (props_.value) {
        const double fraction = std::clamp(*props_.value, 0.0, 1.0);
        painter.drawArc(circle, 90 * 16, static_cast<int>(-fraction * 360 * 16));
    } else {
        const double turn = animation_ ? animation_->value() : 0.0;
        painter.drawArc(circle, static_cast<int>((90 - turn * 360) * 16),
                        static_cast<int>(-style_.ringArcDegrees * 16));
    }
}

VexoProgressBar::VexoProgressBar(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFixedHeight(props_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VexoProgressBar::setProps(Props props) {
    if (props == props_) return;
    const bool resized = props.height != props_.height;
    props_ = std::move(props);
    setObjectName(props_.key);
    if (resized) setFixedHeight(props_.height);
    syncAnimation();
    update();
}

bool VexoProgressBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoProgressBar::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    syncAnimation();
}

void VexoProgressBar::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    syncAnimation();
}

void VexoProgressBar::syncAnimation() {
    keepRunning(animation_, isVisible() && !props_.value.has_value(), style_.barSweep, VexoCurve::easeInOut,
                this);
}

void VexoProgressBar::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(props_.trackColor.value_or(colors.border));
    painter.drawRoundedRect(track, radius, radius);
    QRectF active = track;
    if (props_.value) {
        active.setWidth(track.width() * std::clamp(*props_.value, 0.0, 1.0));
    } else {
        // The segment enters from the left edge and leaves past the right one.
        const double sweep = animation_ ? animation_->value() : 0.0;
        const qreal segment = track.width() * style_.barSegment;
        const qreal left = -segment + sweep * (track.width() + segment);
        active = QRectF(left, 0, segment, track.height()).intersected(track);
    }
    if (active.width() <= 0) return;
    painter.setBrush(props_.color.value_or(colors.accent));
    painter.drawRoundedRect(active, radius, radius);
}

}  // namespace vexo
