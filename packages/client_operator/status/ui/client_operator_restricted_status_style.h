#pragma once

// The restricted-status cover's sizes. Its colours are the statuses' own, which every preset holds
// alike: VexoOperatorStatusCatalog::colorOf.

namespace vexo {

struct ClientOperatorRestrictedStatusStyle {
    int maximumWidth = 520;
    int badgeSize = 72;
    int iconSize = 32;
    int ringStroke = 2;
    int ringGap = 6;         // between the badge and the ring around it
    int commentPadding = 8;  // above and below the lines of the break comment's box
};

}  // namespace vexo
