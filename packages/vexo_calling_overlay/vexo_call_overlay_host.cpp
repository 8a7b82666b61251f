#include "vexo_calling_overlay/vexo_call_overlay_host.h"

#include <QMouseEvent>
#include <QPainter>

#include "vexo_calling_overlay/vexo_calling_call_overlay.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"

namespace vexo {

VexoCallOverlayBuilder vexoCallingOverlayBuilder() {
    return
        [](VexoCallOverlayController &, const std::shared_ptr<const VexoCallOverlayData> &data) -> QWidget * {
            if (dynamic_cast<const VexoCallingCallOverlayData *>(data.get()) == nullptr) return nullptr;
            return new VexoCallingCallOverlay(data);
        };
}

VexoCallOverlayBarrier::VexoCallOverlayBarrier(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vexo-call-overlay-barrier"));
}

void VexoCallOverlayBarrier::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.data().colorScheme().scrim);
}

// A modal overlay is closed only through its own buttons: presses on the barrier reach nothing.
void VexoCallOverlayBarrier::mousePressEvent(QMouseEvent *event) {
    event->accept();
}
void VexoCallOverlayBarrier::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}
void VexoCallOverlayBarrier::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
}
void VexoCallOverlayBarrier::wheelEvent(QWheelEvent *event) {
    event->accept();
}

VexoCallOverlayHost::VexoCallOverlayHost(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    if (props_.child != nullptr) props_.child->setParent(this);
    props_.controller->changes().listen(
        lifetime_, alive_.guard([this](const VexoCallOverlaySnapshot &snapshot) { rebuild(snapshot); }));
    rebuild(props_.controller->snapshot());
}

void VexoCallOverlayHost::removeWindow() {
    // The close button that asked for this may still be inside its own press.
    if (shell_ != nullptr) {
        shell_->hide();
        shell_->deleteLater();
        shell_ = nullptr;
    }
    shownData_.reset();
}

void VexoCallOverlayHost::rebuild(const VexoCallOverlaySnapshot &snapshot) {
    const bool open = snapshot.visible && snapshot.data != nullptr;
    if (!open) {
        removeWindow();
        if (barrier_ != nullptr) barrier_->hide();
        return;
    }
    if (snapshot.modal) {
        if (barrier_ == nullptr) barrier_ = new VexoCallOverlayBarrier(this);
        barrier_->setGeometry(rect());
        barrier_->show();
        barrier_->raise();
    } else if (barrier_ != nullptr) {
        barrier_->hide();
    }
    auto *controller = props_.controller;
    const QSize size = placement(snapshot).size.toSize();
    if (shell_ != nullptr && shownData_ == snapshot.data) {
        auto next = shell_->props();
        next.title = snapshot.title;
        next.tone = toFloatingWindowTone(snapshot.tone);
        next.size = size;
        if (next.title != shell_->props().title || next.tone != shell_->props().tone ||
            next.size != shell_->props().size)
            shell_->setProps(std::move(next));
    } else {
        removeWindow();
        shownData_ = snapshot.data;
        QWidget *content = props_.builder ? props_.builder(*controller, snapshot.data) : nullptr;
        if (content == nullptr) content = new QWidget;
        shell_ =
            new VexoFloatingWindowShell({.title = snapshot.title,
                                         .size = size,
                                         .tone = toFloatingWindowTone(snapshot.tone),
                                         .onClose = [controller] { controller->requestClose(); },
                                         .onMove = [controller](QPointF delta) { controller->moveBy(delta); },
                                         .closeKey = QStringLiteral("vexo-call-overlay-close"),
                                         .child = content,
                                         .key = QStringLiteral("vexo-call-overlay")},
                                        VexoTheme::of(this), this);
        shell_->show();
    }
    place();
}

VexoFloatingWindowPlacement VexoCallOverlayHost::placement(const VexoCallOverlaySnapshot &snapshot) const {
    return placeVexoFloatingWindow(QSizeF(size()), snapshot.size, snapshot.offset, props_.margin,
                                   VexoFloatingWindowStart::centred);
}

void VexoCallOverlayHost::place() {
    if (barrier_ != nullptr) barrier_->setGeometry(rect());
    if (shell_ == nullptr) return;
    const auto &snapshot = props_.controller->snapshot();
    const VexoFloatingWindowPlacement placed = placement(snapshot);
    shell_->place(placed);
    if (snapshot.offset == placed.offset) return;
    // Stored after the current frame, so that no listener sees the controller change inside a
    // layout pass; an overlay hidden meanwhile keeps its hidden value.
    storeOffset_ = async::Scheduler::current().schedule(std::chrono::milliseconds(0),
                                                        alive_.guard([this, offset = placed.offset] {
                                                            if (props_.controller->snapshot().visible)
                                                                props_.controller->placeAt(offset);
                                                        }));
}

void VexoCallOverlayHost::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (props_.child != nullptr) props_.child->setGeometry(rect());
    place();
}

}  // namespace vexo
