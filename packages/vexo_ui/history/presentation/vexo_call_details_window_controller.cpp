#include "vexo_ui/history/presentation/vexo_call_details_window_controller.h"

namespace vexo {

void VexoCallDetailsWindowController::show(VexoCallDetailsData data, QSizeF size) {
    VexoCallDetailsWindowSnapshot next{.visible = true,
                                       .data = std::move(data),
                                       .offset = snapshot_.visible ? snapshot_.offset : std::nullopt,
                                       .size = size,
                                       .showSerial = ++shows_};
    replace(std::move(next));
}

void VexoCallDetailsWindowController::moveBy(QPointF delta) {
    if (!snapshot_.visible) return;
    auto next = snapshot_;
    next.offset = snapshot_.offset.value_or(QPointF()) + delta;
    replace(std::move(next));
}

void VexoCallDetailsWindowController::close() {
    if (!snapshot_.visible) return;
    replace({});
}

void VexoCallDetailsWindowController::storePlacedOffset(QPointF offset) {
    if (!snapshot_.visible || snapshot_.offset == offset) return;
    auto next = snapshot_;
    next.offset = offset;
    replace(std::move(next));
}

void VexoCallDetailsWindowController::replace(VexoCallDetailsWindowSnapshot next) {
    snapshot_ = std::move(next);
    changes_.add(snapshot_);
}

}  // namespace vexo
