#pragma once

// The numbers of the outbound campaign list's page that are not theme tokens.

#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorOutboundCampaignsListStyle {
    QMargins insets = {12, 4, 12, 12};
    int headerHeight = 34;
    int headerGap = 8;
    int titleSize = 18;
    QFont::Weight titleWeight = QFont::DemiBold;
    int searchWidth = 280;
    int createButtonSize = 32;
    int createIconSize = 16;
    int progressHeight = 2;
    int sectionGap = 6;
    int rowHeight = 34;
    int headerRowHeight = 28;
    int statusBarWidth = 4;
    int statusBarInset = 3;
    int titleInset = 8;
    int textSize = 13;
    int legendBarWidth = 24;
    int legendBarHeight = 4;
    int legendGap = 6;
    int legendItemGap = 16;
    int ringSize = 28;
    int errorIconSize = 28;
    int errorGap = 8;
    int titleMinWidth = 220;
    int taskMinWidth = 220;
    int percentWidth = 34;
    int countMinWidth = 44;
    int countMaxWidth = 80;
    int cellInset = 8;
};

}  // namespace vexo
