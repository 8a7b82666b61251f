#pragma once

// The lines of the call-details window (label, value, whether the value is figures) and the text
// its copy button puts on the clipboard: each shown line's label padded to the longest shown label
// plus two spaces, then the value. Times are local.
//
//     vexoCallDetailsCopyText(data);   // "дата и время     02.06.2025 12:15:00\nсторона А ..."

#include <QList>
#include <QString>
#include <optional>

#include "vexo_ui/history/presentation/vexo_call_details_data.h"

namespace vexo {

struct VexoCallDetailsLine {
    QString label;
    QString value;
    bool monospace = false;
    // The status line's colour; none: the primary text colour.
    std::optional<VexoCallDetailsStatusTone> tone = {};
    friend bool operator==(const VexoCallDetailsLine &, const VexoCallDetailsLine &) = default;
};

QList<VexoCallDetailsLine> vexoCallDetailsLines(const VexoCallDetailsData &data);
QString vexoCallDetailsCopyText(const VexoCallDetailsData &data);

}  // namespace vexo
