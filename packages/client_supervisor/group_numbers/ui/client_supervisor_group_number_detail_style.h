#pragma once

// The numbers of the group-number detail page that are not theme tokens: the colours of the
// counters' segments and the sizes of its action bar.

#include <QColor>

namespace vexo {

struct ClientSupervisorGroupNumberDetailStyle {
    int headerHeight = 34;
    int taskLinkMaxWidth = 280;
    int exportButtonSize = 28;
    int exportIconSize = 15;
    int ringSize = 24;
    int smallRingSize = 14;
    int indicatorIconSize = 14;
    int indicatorMaxWidth = 220;
    QColor active = QColor::fromRgba(0xFF84B1FF);
    QColor paused = QColor::fromRgba(0xFFFFB787);
    QColor absent = QColor::fromRgba(0xFFD4C5C7);
    QColor received = QColor::fromRgba(0xFF84B1FF);
    QColor transferred = QColor::fromRgba(0xFF55C49B);
    QColor lost = QColor::fromRgba(0xFFE85E5E);
};

}  // namespace vexo
