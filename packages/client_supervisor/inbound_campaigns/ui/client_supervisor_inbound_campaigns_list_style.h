#pragma once

// The numbers of the inbound campaign list's page that are not theme tokens.

#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorInboundCampaignsListStyle {
    QMargins insets = {12, 4, 12, 12};
    int headerHeight = 34;
    int headerGap = 8;
    int titleSize = 18;
    QFont::Weight titleWeight = QFont::DemiBold;
    int searchWidth = 280;
    int progressHeight = 2;
    int sectionGap = 6;
    int rowHeight = 44;
    int headerRowHeight = 28;
    int textSize = 13;
    int queueLineSize = 11;
    int nameInset = 6;
    int emphasisBorder = 2;
    int emphasisRadius = 4;
    int connectingRingSize = 12;
    int connectingGap = 6;
    int ringSize = 28;
    int errorIconSize = 28;
    int errorGap = 8;
    int titleMinWidth = 220;
    int queueMinWidth = 220;
    int countMinWidth = 44;
    int countMaxWidth = 80;
    int cellInset = 8;
};

}  // namespace vexo
