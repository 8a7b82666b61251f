#include "vexo_ui/table/vexo_scroll_controller.h"

#include <algorithm>

namespace vexo {

VexoScrollController::~VexoScrollController() {
    if (detached_) std::exchange(detached_, {})();
}

double VexoScrollController::maxOffset() const {
    return std::max(0.0, position_.contentExtent - position_.viewportExtent);
}

void VexoScrollController::jumpTo(double offset) {
    VexoScrollPosition next = position_;
    next.offset = isAttached() ? std::clamp(offset, 0.0, maxOffset()) : std::max(0.0, offset);
    replace(next);
}

void VexoScrollController::attach(const void *view, std::function<void()> detached) {
    if (view_ == view) {
        detached_ = std::move(detached);
        return;
    }
    auto previous = std::exchange(detached_, std::move(detached));
    view_ = view;
    if (previous) previous();
}

void VexoScrollController::detach(const void *view) {
    if (view_ != view) return;
    view_ = nullptr;
    detached_ = {};
}

void VexoScrollController::setExtents(const void *view, double contentExtent, double viewportExtent) {
    if (view_ != view) return;
    VexoScrollPosition next{position_.offset, std::max(0.0, contentExtent), std::max(0.0, viewportExtent)};
    next.offset = std::clamp(next.offset, 0.0, std::max(0.0, next.contentExtent - next.viewportExtent));
    replace(next);
}

void VexoScrollController::replace(VexoScrollPosition next) {
    if (next == position_) return;
    position_ = next;
    changes_.add(position_);
}

}  // namespace vexo
