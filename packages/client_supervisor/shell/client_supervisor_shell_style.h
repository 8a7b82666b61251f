#pragma once

// The numbers of the supervisor shell and its placeholder page that are not theme tokens.

#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorShellStyle {
    int expandedBreakpoint = 840;
    int compactBreakpoint = 640;
    int expandedPaneWidth = 220;
    int compactRailWidth = 44;
    int itemHeight = 30;
};

struct ClientSupervisorPlaceholderPageStyle {
    QMargins insets = {12, 4, 12, 12};
    int titleHeight = 36;
    int titleSize = 18;
    QFont::Weight titleWeight = QFont::DemiBold;
    int titleMaxLines = 2;
    int textSize = 13;
    int textGap = 4;
    int dividerHeight = 1;
    int closeGap = 4;
};

}  // namespace vexo
