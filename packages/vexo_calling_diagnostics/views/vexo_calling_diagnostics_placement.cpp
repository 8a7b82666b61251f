#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_placement.h"

#include <algorithm>

namespace vexo {
namespace {

int clampedStart(int start, int extent, int available) {
    const int margin = VexoCallingDiagnosticsPlacement::margin;
    return std::clamp(start, margin, std::max(margin, available - extent - margin));
}

}  // namespace

QSize VexoCallingDiagnosticsPlacement::sizeIn(QSize area) const {
    return {std::max(0, std::min(panelSize_.width(), area.width() - 2 * margin)),
            std::max(0, std::min(panelSize_.height(), area.height() - 2 * margin))};
}

QRect VexoCallingDiagnosticsPlacement::layout(QSize area) {
    const QSize size = sizeIn(area);
    offset_ = {clampedStart(offset_.x(), size.width(), area.width()),
               clampedStart(offset_.y(), size.height(), area.height())};
    return {offset_, size};
}

QRect VexoCallingDiagnosticsPlacement::drag(QSize area, QPoint movement) {
    offset_ += movement;
    return layout(area);
}

}  // namespace vexo
