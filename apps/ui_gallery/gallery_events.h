#pragma once

// The events by which a user puts a control into an interactive state, for specimens: the pointer
// entering it, a press held down, keyboard focus. They go to the widget as Qt would deliver them.

#include <QWidget>

namespace vexo::gallery {

void hover(QWidget *widget);
void pressWithoutRelease(QWidget *widget);
void focus(QWidget *widget);

}  // namespace vexo::gallery
