#pragma once

// Pointer gestures for widget tests: dragFromCentre() presses the left button at the centre of a
// widget, moves the pointer by `delta` with the button held and releases it there, as a drag of a
// window's title strip reaches the strip.
//
//     testing::dragFromCentre(shell->strip(), {40, -10});

#include <QPointF>
#include <QWidget>

namespace vexo::testing {

void dragFromCentre(QWidget *widget, QPointF delta);

}  // namespace vexo::testing
