#pragma once

// VexoCallOverlayHost: the application inside, the call overlay above it. It follows the
// controller: while the overlay is visible with data it draws the kit's floating window with the
// builder's view of the data (an empty frame when the builder has none), 12 px inside its area at
// most, where the user dragged it or else centred, and stores a corrected position in the controller
// after the frame. A modal overlay puts a barrier over the application that takes every press.
//
//     auto *host = new VexoCallOverlayHost({.child = application,
//                                           .controller = &VexoCallOverlayController::instance(),
//                                           .builder = vexoCallingOverlayBuilder()});

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoFloatingWindowShell;

using VexoCallOverlayBuilder = std::function<QWidget *(
    VexoCallOverlayController &controller, const std::shared_ptr<const VexoCallOverlayData> &data)>;

// The calling view's content for its own data, nothing for any other.
VexoCallOverlayBuilder vexoCallingOverlayBuilder();

class VexoCallOverlayBarrier : public QWidget {
    Q_OBJECT
public:
    explicit VexoCallOverlayBarrier(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    VexoThemeCache theme_{this};
};

class VexoCallOverlayHost : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the host takes it
        VexoCallOverlayController *controller = nullptr;
        VexoCallOverlayBuilder builder = {};
        double margin = 12;
    };

    explicit VexoCallOverlayHost(Props props, QWidget *parent = nullptr);

    // The open window and the barrier; nullptr while there is none.
    VexoFloatingWindowShell *window() const { return shell_; }
    QWidget *barrier() const { return barrier_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(const VexoCallOverlaySnapshot &snapshot);
    void removeWindow();
    VexoFloatingWindowPlacement placement(const VexoCallOverlaySnapshot &snapshot) const;
    void place();

    Props props_;
    VexoFloatingWindowShell *shell_ = nullptr;
    VexoCallOverlayBarrier *barrier_ = nullptr;
    std::shared_ptr<const VexoCallOverlayData> shownData_;
    async::Timer storeOffset_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
