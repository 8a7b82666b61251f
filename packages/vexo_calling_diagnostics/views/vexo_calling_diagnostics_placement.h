#pragma once

// Where the floating diagnostics panel sits inside the area it floats over. The panel keeps a
// margin of 12 from every edge of the area and shrinks, never below nothing, when the area is
// smaller than its size plus both margins. The offset it keeps is its top left corner; a layout or
// a drag that would put the panel outside the area stores the clamped offset, so a panel pushed
// against an edge leaves it at once when dragged back.
//
//     VexoCallingDiagnosticsPlacement placement({28, 28}, {500, 680});
//     panel->setGeometry(placement.layout(area->size()));
//     panel->setGeometry(placement.drag(area->size(), pointerMovement));

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vexo {

class VexoCallingDiagnosticsPlacement {
public:
    static constexpr int margin = 12;

    VexoCallingDiagnosticsPlacement(QPoint initialOffset, QSize panelSize)
        : offset_(initialOffset), panelSize_(panelSize) {}

    QPoint offset() const { return offset_; }

    // The panel's size in an area of the given size.
    QSize sizeIn(QSize area) const;
    // The panel's rectangle in the area; stores the offset clamped into it.
    QRect layout(QSize area);
    // Moves the panel by the pointer's movement, clamped into the area.
    QRect drag(QSize area, QPoint movement);

private:
    QPoint offset_;
    QSize panelSize_;
};

}  // namespace vexo
