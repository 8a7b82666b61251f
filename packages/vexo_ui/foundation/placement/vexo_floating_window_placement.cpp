#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"

#include <algorithm>

namespace vexo {

VexoFloatingWindowPlacement placeVexoFloatingWindow(QSizeF available, QSizeF requested,
                                                    std::optional<QPointF> offset, double margin,
                                                    VexoFloatingWindowStart start) {
    const QSizeF size(std::max(0.0, std::min(requested.width(), available.width() - 2 * margin)),
                      std::max(0.0, std::min(requested.height(), available.height() - 2 * margin)));
    const QPointF first =
        start == VexoFloatingWindowStart::centred
            ? QPointF((available.width() - size.width()) / 2, (available.height() - size.height()) / 2)
            : QPointF(margin, available.height() - size.height() - margin);
    const QPointF wanted = offset.value_or(first);
    const double maxX = std::max(margin, available.width() - size.width() - margin);
    const double maxY = std::max(margin, available.height() - size.height() - margin);
    return {size, QPointF(std::clamp(wanted.x(), margin, maxX), std::clamp(wanted.y(), margin, maxY))};
}

}  // namespace vexo
