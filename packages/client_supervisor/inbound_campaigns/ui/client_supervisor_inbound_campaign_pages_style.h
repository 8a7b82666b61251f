#pragma once

// The numbers and colours of an inbound campaign's detail, editor and creation notice that are not
// theme tokens.

#include <QColor>
#include <QFont>
#include <QMargins>

namespace vexo {

struct ClientSupervisorInboundCampaignDetailStyle {
    QMargins insets = {12, 4, 12, 12};
    int headerHeight = 34;
    int headerGap = 8;
    int editIconSize = 16;
    int editButtonSize = 30;
    int exportIconSize = 16;
    int exportButtonSize = 28;
    int exportRingSize = 14;
    int taskLinkMaxWidth = 220;
    int sectionGap = 6;
    int ringSize = 28;
    int smallRingSize = 14;
    int textSize = 13;
    int titleSize = 15;
    int stateIconSize = 32;
    int stateGap = 8;
    int indicatorGap = 24;
    int indicatorMaxWidth = 240;
    int indicatorIconSize = 14;
};

// The segments of the agents and calls indicators.
struct ClientSupervisorInboundIndicatorColors {
    static inline const QColor agentsActive = QColor::fromRgba(0xFF84B1FF);
    static inline const QColor agentsPaused = QColor::fromRgba(0xFFFFB787);
    static inline const QColor agentsPlanCompleted = QColor::fromRgba(0xFF55C49B);
    static inline const QColor agentsAbsent = QColor::fromRgba(0xFFD4C5C7);
    static inline const QColor callsSuccessful = QColor::fromRgba(0xFF55C49B);
    static inline const QColor callsLost = QColor::fromRgba(0xFFE85E5E);
};

struct ClientSupervisorInboundCampaignEditorStyle {
    QMargins insets = {12, 4, 12, 12};
    int titleSize = 16;
    int formWidth = 350;
    int fieldGap = 14;
    int labelGap = 4;
    int labelSize = 12;
    int sectionGap = 8;
    int footerGap = 8;
    int ringSize = 28;
    int buttonRingSize = 14;
    int descriptionLines = 5;
    int suggestionTextSize = 13;
    int dialogMaxWidth = 368;
};

struct ClientSupervisorInboundCreationNoticeStyle {
    QMargins insets = {12, 4, 12, 12};
    int titleHeight = 36;
    int titleSize = 18;
    QFont::Weight titleWeight = QFont::DemiBold;
    int noticeMaxWidth = 520;
    int footerGap = 8;
};

}  // namespace vexo
