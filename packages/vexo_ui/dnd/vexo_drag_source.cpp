#include "vexo_ui/dnd/vexo_drag_source.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

#include "vexo_ui/dnd/vexo_drag_session.h"

namespace vexo {

VexoDragSource::VexoDragSource(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    applyProps(nullptr);
}

VexoDragSource::~VexoDragSource() {
    // A session that still drags this source lets go of it.
    if (dragged_ && session_) session_->cancel();
}

void VexoDragSource::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoDragSource::applyProps(const Props *previous) {
    setObjectName(props_.key);
    if (!previous || previous->child != props_.child) {
        if (previous && previous->child) delete previous->child;
        if (props_.child) layout()->addWidget(props_.child);
    }
    setCursor(props_.enabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (!props_.enabled) pressed_ = false;
    setDragged(dragged_, session_);
}

double VexoDragSource::paintedOpacity() const {
    return effect_ && effect_->isEnabled() ? effect_->opacity() : 1.0;
}

void VexoDragSource::setDragged(bool dragged, VexoDragSession *session) {
    dragged_ = dragged;
    session_ = dragged ? session : nullptr;
    if (!dragged_) {
        if (effect_) effect_->setEnabled(false);
        return;
    }
    if (!effect_) {
        effect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect_);
    }
    effect_->setOpacity(props_.feedback == VexoDragFeedback::dimmed ? dimmedOpacity : 0.0);
    effect_->setEnabled(true);
}

void VexoDragSource::mousePressEvent(QMouseEvent *event) {
    if (props_.enabled && event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VexoDragSource::mouseMoveEvent(QMouseEvent *event) {
    if (pressed_ && props_.enabled && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >=
            QApplication::startDragDistance()) {
        pressed_ = false;
        VexoDragSession::of(this)->start(this, pressPosition_, event->globalPosition());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void VexoDragSource::mouseReleaseEvent(QMouseEvent *event) {
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vexo
