#include "vexo_ui/foundation/vexo_overlay_layer.h"

#include <QChildEvent>
#include <QEvent>
#include <QRegion>

namespace vexo {

VexoOverlayLayer &VexoOverlayLayer::of(QWidget *widget) {
    QWidget *window = widget->window();
    if (auto *layer = window->findChild<VexoOverlayLayer *>(QString(), Qt::FindDirectChildrenOnly))
        return *layer;
    return *new VexoOverlayLayer(window);
}

VexoOverlayLayer::VexoOverlayLayer(QWidget *window) : QWidget(window) {
    setObjectName(QStringLiteral("vexo-overlay-layer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

void VexoOverlayLayer::bringToFront() {
    setGeometry(parentWidget()->rect());
    refresh();
    raise();
}

bool VexoOverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child added to the window later would otherwise lie above the flyouts.
        if (event->type() == QEvent::ChildAdded && isVisible()) raise();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
               event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void VexoOverlayLayer::childEvent(QChildEvent *event) {
    QWidget::childEvent(event);
    // A new child is still being built: the layer shows it when it is shown, or on bringToFront().
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
    if (event->removed()) refresh();
}

bool VexoOverlayLayer::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) refresh();
    return QWidget::event(event);
}

void VexoOverlayLayer::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    QRegion region;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isHidden()) region += widget->geometry();
    }
    if (region.isEmpty()) {
        hide();
    } else {
        setMask(region);
        show();
    }
    refreshing_ = false;
}

}  // namespace vexo
