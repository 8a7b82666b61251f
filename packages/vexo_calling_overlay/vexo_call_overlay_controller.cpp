#include "vexo_calling_overlay/vexo_call_overlay_controller.h"

namespace vexo {

VexoFloatingWindowTone toFloatingWindowTone(VexoCallOverlayTone tone) {
    switch (tone) {
        case VexoCallOverlayTone::neutral:
            return VexoFloatingWindowTone::neutral;
        case VexoCallOverlayTone::accent:
            return VexoFloatingWindowTone::accent;
        case VexoCallOverlayTone::success:
            return VexoFloatingWindowTone::success;
        case VexoCallOverlayTone::danger:
            return VexoFloatingWindowTone::danger;
    }
    return VexoFloatingWindowTone::neutral;
}

VexoCallOverlayController &VexoCallOverlayController::instance() {
    // Lives as long as the process: hosts and views may still read it while statics go away.
    static auto *controller = new VexoCallOverlayController;
    return *controller;
}

void VexoCallOverlayController::show(ShowArgs args) {
    onCloseRequested_ = std::move(args.onCloseRequested);
    replace({.visible = true,
             .title = std::move(args.title),
             .data = std::move(args.data),
             .offset = snapshot_.visible ? snapshot_.offset : std::nullopt,
             .size = args.size,
             .modal = args.modal,
             .tone = args.tone});
}

void VexoCallOverlayController::hide() {
    if (!snapshot_.visible) return;
    onCloseRequested_ = {};
    replace({});
}

void VexoCallOverlayController::requestClose() {
    if (!snapshot_.visible) return;
    if (!onCloseRequested_) {
        hide();
        return;
    }
    // The handler may show or hide the overlay itself, replacing this very function.
    const auto handler = onCloseRequested_;
    handler();
}

void VexoCallOverlayController::moveBy(QPointF delta) {
    if (!snapshot_.visible) return;
    auto next = snapshot_;
    next.offset = snapshot_.offset.value_or(QPointF()) + delta;
    replace(std::move(next));
}

void VexoCallOverlayController::placeAt(QPointF offset) {
    if (!snapshot_.visible || snapshot_.offset == offset) return;
    auto next = snapshot_;
    next.offset = offset;
    replace(std::move(next));
}

void VexoCallOverlayController::replace(VexoCallOverlaySnapshot next) {
    snapshot_ = std::move(next);
    changes_.add(snapshot_);
}

}  // namespace vexo
