#pragma once

// The numbers of the supervisor's shared detail views that are not theme tokens.

#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorBreadcrumbBarStyle {
    int height = 32;
    int labelMaxLines = 2;
};

struct ClientSupervisorDetailFrameStyle {
    int radius = 8;
    int borderWidth = 1;
    QMargins bodyInsets = {1, 0, 1, 1};
};

struct ClientSupervisorDetailActionBarStyle {
    int height = 36;
    int inset = 4;
    int gap = 4;
    int busyHeight = 2;
};

struct ClientSupervisorDetailTaskLinkStyle {
    int height = 28;
    int horizontalInset = 4;
    int labelSize = 12;
    int labelMaxLines = 2;
};

struct ClientSupervisorCampaignAgentsTableStyle {
    int rowHeight = 34;
    int headerHeight = 28;
    int operatorCellHeight = 33;
    int statusBarWidth = 4;
    int nameInset = 8;
    int cellInset = 8;
    int countMinWidth = 44;
    int countMaxWidth = 80;
    int durationMinWidth = 72;
    int durationMaxWidth = 80;
    int operatorMinWidth = 220;
    int operatorFlex = 3;
};

struct ClientSupervisorAgentTransferStyle {
    int sideBySideWidth = 760;
    int gap = 6;
    int borderWidth = 1;
    int headerHeight = 32;
    int groupRowHeight = 30;
    int horizontalInset = 8;
    int textSize = 12;
    QFont::Weight titleWeight = QFont::DemiBold;
    int titleMaxLines = 2;
    int groupIconSize = 12;
    int groupIconGap = 4;
    int countGap = 8;  // between the group's label and its count
};

struct ClientSupervisorAgentImportButtonStyle {
    int size = 28;
    int radius = 4;
    int borderWidth = 1;
    int iconSize = 18;
    int ringSize = 14;
    double ringStroke = 2;
};

}  // namespace vexo
