#pragma once

// VexoDraggableCallingDiagnosticsWindow: the diagnostics panel floating over the workspace. The
// window covers its whole parent as a layer, but only the panel ("calling-diagnostics-window") takes
// input: a press anywhere else reaches the workspace beneath. The panel starts at the initial offset
// with the panel size, both in logical pixels, and is placed again on every resize of the parent
// (VexoCallingDiagnosticsPlacement). The panel receives a drag operation that moves it by each
// pointer movement of a drag on its header. The host removes the window to close it, so a window
// opened again starts at the initial offset.
//
//     auto *window = new VexoDraggableCallingDiagnosticsWindow(workspace, controller, close, center,
//                                                              coordinator, actions, "Kordel Call Center");

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_actions.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_placement.h"

namespace vexo {

class VexoCallingDiagnosticsController;
class VexoLocalNotificationCoordinator;
class VexoNotificationCenter;

// In logical pixels.
struct VexoCallingDiagnosticsWindowOptions {
    QPoint initialOffset{28, 28};
    QSize panelSize{500, 680};
};

class VexoDraggableCallingDiagnosticsWindow : public QWidget {
public:
    using Options = VexoCallingDiagnosticsWindowOptions;
    using Drag = std::function<void(QPoint movement)>;
    // Builds the panel, handing it the drag operation; the window owns what it returns.
    using PanelFactory = std::function<QWidget *(Drag drag)>;

    VexoDraggableCallingDiagnosticsWindow(QWidget *parent, Options options, const PanelFactory &panel);
    // Floats a VexoCallingDiagnosticsPanel; the coordinator may be none.
    VexoDraggableCallingDiagnosticsWindow(QWidget *parent, VexoCallingDiagnosticsController &controller,
                                          std::function<void()> close, VexoNotificationCenter &center,
                                          VexoLocalNotificationCoordinator *coordinator,
                                          VexoCallingDiagnosticsActions actions, QString applicationTitle,
                                          Options options = {});

    QWidget *panel() const { return panel_; }
    QPoint offset() const { return placement_.offset(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(QRect geometry);
    void drag(QPoint movement);

    VexoCallingDiagnosticsPlacement placement_;
    QPointer<QWidget> panel_;
};

}  // namespace vexo
