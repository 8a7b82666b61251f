#pragma once

// The numbers of the outbound schedule editor that are not theme tokens.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <chrono>

namespace vexo {

struct ClientSupervisorOutboundScheduleStyle {
    QMargins insets = {24, 16, 24, 8};
    int pickerWidth = 350;
    int pickerGap = 4;
    int chartGap = 12;
    int chartHeight = 230;
    int chartMinWidth = 900;
    int hourScaleHeight = 28;
    int hourTextSize = 10;
    int hourTextShift = 8;
    int lastHourTextShift = 22;
    int laneLabelWidth = 48;
    int laneHeight = 24;
    int laneTextSize = 12;
    int segmentTop = 3;
    int segmentHeight = 18;
    int segmentMinWidth = 2;
    double segmentRadius = 2;
    double hoverMix = 0.18;
    QColor hoverTowards = QColor(255, 255, 255);
    double holidayFillOpacity = 0.24;
    int addGap = 8;
    int tableGap = 4;
    int tableMinWidth = 680;
    int rowHeight = 32;
    int timeColumnWidth = 76;
    int dayColumnWidth = 52;
    int actionsColumnWidth = 48;
    int textSize = 13;
    QFont::Weight headerWeight = QFont::DemiBold;
    int iconButtonSize = 32;
    int iconSize = 16;
    int deleteButtonSize = 28;
    int deleteIconSize = 14;
    std::chrono::milliseconds deleteFade{100};
    int ringSize = 28;
    double disabledOpacity = 0.55;
};

struct ClientSupervisorOutboundIntervalDialogStyle {
    int maximumWidth = 560;
    int contentWidth = 512;
    int contentHeight = 112;
    int fieldGap = 12;
    int captionGap = 4;
    int captionSize = 12;
    int daysGap = 12;
    int errorGap = 8;
    int errorSize = 12;
};

}  // namespace vexo
