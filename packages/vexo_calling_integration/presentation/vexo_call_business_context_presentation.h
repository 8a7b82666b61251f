#pragma once

// Where a call belongs and who is on the other side, in the few lines a card or a desktop
// notification shows: the campaign and queue line, then the party's name and its number.
//
//     auto shown = buildCallBusinessContextPresentation(card.direction, card.displayInfo, card.subtitle,
//                                                       card.title);
//     QStringList lines = shown.labels();   // {"↓ Camp * Queue", "Anna", "+7 900 000-00-00"}

#include <QString>
#include <QStringList>
#include <optional>

#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling_integration/context/vexo_call_display_info.h"

namespace vexo {

struct VexoCallBusinessContextPresentation {
    // Campaign and/or queue, names only; never equal to the first party label.
    std::optional<QString> contextLabel;
    // The party's name, then its number when that differs.
    QStringList partyLabels;

    // The context label when there is one, then the party labels.
    QStringList labels() const;

    friend bool operator==(const VexoCallBusinessContextPresentation &,
                           const VexoCallBusinessContextPresentation &) = default;
};

// The campaign and queue line: "↓ Campaign * Queue" with the arrow of the campaign's direction
// (the call's own when the campaign's is unknown), or the queue alone without a campaign. With
// `allowIds` an id stands in for a missing name.
std::optional<QString> callBusinessLabel(CallDirection direction, const VexoCallDisplayInfo &displayInfo,
                                         bool allowIds);

VexoCallBusinessContextPresentation buildCallBusinessContextPresentation(
    CallDirection direction, const VexoCallDisplayInfo &displayInfo, const QString &numberFallback,
    const QString &nameFallback);

}  // namespace vexo
