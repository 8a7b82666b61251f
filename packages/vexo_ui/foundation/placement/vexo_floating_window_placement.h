#pragma once

// Where a floating window (the call overlay, the call details window) stands inside its host's
// area: no larger than the area less a margin at every edge, at the offset it was moved to or else
// at its first place, and pushed back inside the margins.
//
//     const auto placement = placeVexoFloatingWindow(QSizeF(host->size()), {500, 330}, snapshot.offset,
//                                                    12, VexoFloatingWindowStart::bottomLeft);
//     shell->place(placement);
//
// Pure; safe from any thread.

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace vexo {

// Where a window that has not been moved yet first stands.
enum class VexoFloatingWindowStart { centred, bottomLeft };

struct VexoFloatingWindowPlacement {
    QSizeF size;
    QPointF offset;  // the top-left corner inside the area
    friend bool operator==(const VexoFloatingWindowPlacement &,
                           const VexoFloatingWindowPlacement &) = default;
};

// The window's size and top-left corner in an area of `available` size, `margin` kept free at every
// edge: no larger than the area allows, at `offset` or else at `start`, and pushed back inside.
VexoFloatingWindowPlacement placeVexoFloatingWindow(QSizeF available, QSizeF requested,
                                                    std::optional<QPointF> offset, double margin,
                                                    VexoFloatingWindowStart start);

}  // namespace vexo
