#pragma once

// How an operator's work status looks everywhere in the program: its label, its colour and its
// glyph. The colours are the theme's status slots; all of them but post-processing hold the same
// value in every preset, so a status reads alike in the light, dark and softphone areas while
// post-processing follows the theme's blue. `unknown` and `offline` look alike and differ only in
// their label.
//
//     const QColor colour = VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::onBreak, theme);
//     for (const VexoUserStatusOption &option : VexoOperatorStatusCatalog::manualStatusOptions(theme))
//         menu->addOption(option.label, option.indicatorBuilder(16, menu));

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

struct VexoOperatorStatusPresentation {
    QString label;
    QColor color;
    char16_t icon = 0;
    friend bool operator==(const VexoOperatorStatusPresentation &,
                           const VexoOperatorStatusPresentation &) = default;
};

// A status the user status menu can show or offer.
struct VexoUserStatusOption {
    QString name;  // the status value's own name: "available", "onBreak", ...
    QString label;
    QColor color;
    char16_t icon = 0;
    // Makes the status's indicator of the given size under `parent`; may be empty.
    std::function<QWidget *(qreal size, QWidget *parent)> indicatorBuilder;
};

class VexoOperatorStatusCatalog {
public:
    static QString labelOf(OperatorWorkStatus status);
    static QColor colorOf(OperatorWorkStatus status, const VexoThemeData &theme);
    static char16_t iconOf(OperatorWorkStatus status);
    static VexoOperatorStatusPresentation presentationOf(OperatorWorkStatus status,
                                                         const VexoThemeData &theme);
    // With an indicatorBuilder that makes a VexoOperatorStatusIndicator of the status, without tooltip.
    static VexoUserStatusOption userStatusOption(OperatorWorkStatus status, const VexoThemeData &theme);
    // The statuses a user may choose: available, onBreak, notDisturb, in that order.
    static std::vector<VexoUserStatusOption> manualStatusOptions(const VexoThemeData &theme);
};

}  // namespace vexo
