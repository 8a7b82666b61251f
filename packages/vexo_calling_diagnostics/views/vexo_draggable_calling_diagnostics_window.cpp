#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"

#include <QEvent>
#include <QRegion>
#include <QResizeEvent>

#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_panel.h"

namespace vexo {

VexoDraggableCallingDiagnosticsWindow::VexoDraggableCallingDiagnosticsWindow(QWidget *parent, Options options,
                                                                             const PanelFactory &panel)
    : QWidget(parent), placement_(options.initialOffset, options.panelSize) {
    setObjectName(QStringLiteral("calling-diagnostics-layer"));
    QPointer<VexoDraggableCallingDiagnosticsWindow> self(this);
    panel_ = panel([self](QPoint movement) {
        if (self) self->drag(movement);
    });
    if (panel_) {
        panel_->setParent(this);
        panel_->setObjectName(QStringLiteral("calling-diagnostics-window"));
    }
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    place(placement_.layout(size()));
    raise();
}

VexoDraggableCallingDiagnosticsWindow::VexoDraggableCallingDiagnosticsWindow(
    QWidget *parent, VexoCallingDiagnosticsController &controller, std::function<void()> close,
    VexoNotificationCenter &center, VexoLocalNotificationCoordinator *coordinator,
    VexoCallingDiagnosticsActions actions, QString applicationTitle, Options options)
    : VexoDraggableCallingDiagnosticsWindow(parent, options, [&](Drag drag) {
          return new VexoCallingDiagnosticsPanel(controller, center, coordinator, std::move(actions),
                                                 std::move(applicationTitle),
                                                 {.onClose = std::move(close), .onDrag = std::move(drag)});
      }) {}

bool VexoDraggableCallingDiagnosticsWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void VexoDraggableCallingDiagnosticsWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(placement_.layout(event->size()));
}

void VexoDraggableCallingDiagnosticsWindow::drag(QPoint movement) {
    place(placement_.drag(size(), movement));
}

// The mask is what keeps the layer out of the way: outside it, presses go to the widgets beneath.
void VexoDraggableCallingDiagnosticsWindow::place(QRect geometry) {
    if (panel_) panel_->setGeometry(geometry);
    // An empty mask would mean none at all, so a panel shrunk to nothing lets every press through.
    setAttribute(Qt::WA_TransparentForMouseEvents, geometry.isEmpty());
    if (!geometry.isEmpty()) setMask(QRegion(geometry));
}

}  // namespace vexo
