#include "vexo_ui/dnd/vexo_drag_session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include "vexo_ui/dnd/vexo_drag_source.h"
#include "vexo_ui/dnd/vexo_drop_target.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

const QString sessionName = QStringLiteral("vexo-drag-session");
const QString imageKey = QStringLiteral("vexo-drag-image");

QPointF globalOf(QEvent *event) {
    return static_cast<QMouseEvent *>(event)->globalPosition();
}

}  // namespace

VexoDragSession *VexoDragSession::of(QWidget *widget) {
    QWidget *window = widget->window();
    if (auto *session = window->findChild<VexoDragSession *>(sessionName, Qt::FindDirectChildrenOnly))
        return session;
    return new VexoDragSession(window);
}

VexoDragSession::VexoDragSession(QWidget *window) : QObject(window), window_(window) {
    setObjectName(sessionName);
}

VexoDragSession::~VexoDragSession() {
    if (active_) qApp->removeEventFilter(this);
}

VexoDragSource *VexoDragSession::source() const {
    return source_;
}

VexoDropTarget *VexoDragSession::hoveredTarget() const {
    return hovered_;
}

bool VexoDragSession::start(VexoDragSource *source, QPoint anchor, QPointF global) {
    if (active_ || !source || !source->props().enabled || source->window() != window_) return false;
    active_ = true;
    source_ = source;
    payload_ = source->props().payload;
    anchor_ = anchor;

    // The image is taken before the source takes its feedback look.
    const VexoThemeData &theme = VexoTheme::of(source);
    image_ = new QLabel(window_);
    image_->setObjectName(imageKey);
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    image_->setPixmap(source->grab());
    image_->resize(source->size());
    auto *shadow = new VexoShadowEffect(image_);
    shadow->setShadow(theme.shadows().low, 0);
    image_->setGraphicsEffect(shadow);
    image_->show();
    image_->raise();
    source->setDragged(true, this);

    qApp->installEventFilter(this);
    follow(global);
    return true;
}

void VexoDragSession::cancel() {
    if (active_) end();
}

VexoDropTarget *VexoDragSession::targetAt(QPointF global) const {
    const QPoint local = window_->mapFromGlobal(global.toPoint());
    QWidget *widget = window_->rect().contains(local) ? window_->childAt(local) : nullptr;
    if (!widget && window_->rect().contains(local)) widget = window_;
    for (; widget; widget = widget->parentWidget()) {
        if (auto *target = qobject_cast<VexoDropTarget *>(widget))
            return target->accepts(payload_) ? target : nullptr;
        if (widget == window_) break;
    }
    return nullptr;
}

void VexoDragSession::follow(QPointF global) {
    if (image_) image_->move(window_->mapFromGlobal(global.toPoint()) - anchor_);
    VexoDropTarget *target = targetAt(global);
    if (target == hovered_) return;
    if (hovered_) hovered_->setHovered(false);
    hovered_ = target;
    if (target) target->setHovered(true);
}

void VexoDragSession::finish(QPointF global) {
    VexoDropTarget *target = targetAt(global);
    const std::any payload = payload_;
    QPointer<VexoDropTarget> guard(target);
    end();
    // The target may rebuild the source (or itself) on the drop: the drag is over by then.
    if (guard) guard->drop(payload);
}

void VexoDragSession::end() {
    active_ = false;
    qApp->removeEventFilter(this);
    if (hovered_) hovered_->setHovered(false);
    hovered_ = nullptr;
    if (source_) source_->setDragged(false, nullptr);
    source_ = nullptr;
    payload_.reset();
    delete image_;
    image_ = nullptr;
}

bool VexoDragSession::eventFilter(QObject *watched, QEvent *event) {
    if (!active_) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // A window's mouse event reaches its widgets next: it is taken there, once.
            if (!watched->isWidgetType()) return false;
            if (event->type() == QEvent::MouseMove) {
                follow(globalOf(event));
            } else if (event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                finish(globalOf(event));
            }
            return true;
        case QEvent::KeyPress:
            if (!watched->isWidgetType()) return false;
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) cancel();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return watched->isWidgetType();
        case QEvent::ApplicationDeactivate:
            cancel();
            return false;
        default:
            return false;
    }
}

}  // namespace vexo
