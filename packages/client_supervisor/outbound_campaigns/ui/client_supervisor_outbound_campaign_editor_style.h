#pragma once

// The numbers of the outbound campaign editor's page that are not theme tokens.

#include <QMargins>

namespace vexo {

struct ClientSupervisorOutboundCampaignEditorStyle {
    int titleSize = 16;
    int titleHeight = 24;
    QMargins infoInsets = {24, 12, 24, 0};
    QMargins formInsets = {24, 16, 24, 16};
    int formWidth = 350;
    int captionSize = 12;
    int captionGap = 4;
    int fieldGap = 8;
    int queueGap = 12;
    int descriptionHeight = 76;
    int ringSize = 28;
    int buttonRingSize = 16;
    QMargins actionInsets = {24, 12, 24, 12};
    int actionGap = 8;
    int dialogMaxWidth = 368;
    int dialogTextSize = 13;
};

}  // namespace vexo
