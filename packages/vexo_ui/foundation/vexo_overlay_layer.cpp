#include "vexo_ui/foundation/vexo_overlay_layer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QEvent>
#include <QRegion>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace {

const char *const coversPageProperty = "vexoCoversPage";

// The layer of the window that `widget` lies in, when `widget` is not on it itself.
VexoOverlayLayer *layerAbove(const QWidget *widget) {
    for (const QWidget *up = widget; up != nullptr; up = up->parentWidget())
        if (qobject_cast<const VexoOverlayLayer *>(up)) return nullptr;
    return widget->window()->findChild<VexoOverlayLayer *>(QString(), Qt::FindDirectChildrenOnly);
}

// A theme scope of the page: invisible to assistive technology while a child of the layer covers it.
class PageScopeAccessible : public QAccessibleWidget {
public:
    explicit PageScopeAccessible(QWidget *scope) : QAccessibleWidget(scope) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const VexoOverlayLayer *layer = layerAbove(widget());
        if (layer != nullptr && layer->coversPage()) {
            state.invisible = true;
            state.focusable = false;
        }
        return state;
    }
};

QAccessibleInterface *pageScopeAccessible(const QString &, QObject *object) {
    if (auto *scope = qobject_cast<VexoToolkitThemeScope *>(object)) return new PageScopeAccessible(scope);
    return nullptr;
}

}  // namespace

void VexoOverlayLayer::installPageAccessibility() {
    static const bool installed = (QAccessible::installFactory(pageScopeAccessible), true);
    Q_UNUSED(installed);
}

void VexoOverlayLayer::setCoversPage(QWidget *child, bool covers) {
    child->setProperty(coversPageProperty, covers);
    if (auto *layer = qobject_cast<VexoOverlayLayer *>(child->parentWidget())) layer->refresh();
}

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
    bool covers = false;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isHidden()) continue;
        region += widget->geometry();
        covers = covers || widget->property(coversPageProperty).toBool();
    }
    if (region.isEmpty()) {
        hide();
    } else {
        setMask(region);
        show();
    }
    if (covers != coversPage_) {
        coversPage_ = covers;
        announceCoverage();
    }
    refreshing_ = false;
}

// Tells assistive technology that the page's scopes went out of sight or came back, so that what it
// keeps of their states follows.
void VexoOverlayLayer::announceCoverage() {
    if (!QAccessible::isActive()) return;
    for (auto *scope : parentWidget()->findChildren<VexoToolkitThemeScope *>()) {
        if (layerAbove(scope) != this || !scope->isVisible()) continue;
        QAccessibleEvent event(scope, coversPage_ ? QAccessible::ObjectHide : QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace vexo
