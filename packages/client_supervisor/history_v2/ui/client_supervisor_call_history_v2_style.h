#pragma once

// The numbers of the supervisor's call-history screens that are not theme tokens.

#include <QColor>
#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorCallHistoryV2Style {
    QMargins pageInsets = {12, 4, 12, 12};
    QMargins agentInsets = {16, 12, 16, 12};
    int sectionGap = 8;
    // The agent view's title: at most two lines.
    int titleSize = 20;
    QFont::Weight titleWeight = QFont::DemiBold;
    int titleLineHeight = 26;
    int sourceSize = 13;
    int sourceLineHeight = 18;
    int progressHeight = 2;
    // "Повторить" over the bottom right corner.
    int retryRight = 20;
    int retryBottom = 30;
    // The details card over a dimmed view.
    QColor detailsScrim = QColor(0, 0, 0, 31);
    int detailsMargin = 24;
    int detailsMaxWidth = 780;
    int detailsMaxHeight = 520;
};

struct ClientSupervisorCallHistoryV2FilterLayoutStyle {
    int columnGap = 16;
    int lineGap = 8;
    int rowGap = 8;
    int minColumnWidth = 200;
    int maxColumns = 3;
    int buttonGap = 8;
    int headerGap = 12;
    int headerHeight = 20;
    int headerSize = 13;
    QFont::Weight headerWeight = QFont::DemiBold;
    int hintSize = 12;
};

struct ClientSupervisorCallHistoryV2OverlayStyle {
    QColor barrier = QColor(0, 0, 0, 15);
    int horizontalMargin = 48;
    int verticalMargin = 96;
    int maxWidth = 1120;
    int maxHeight = 680;
    int radius = 8;
    int borderWidth = 1;
};

}  // namespace vexo
