#pragma once

// The settings dialog's fixed colours.

#include <QColor>

namespace vexo {

struct ClientSettingsSectionButtonStyle {
    QColor restFill = QColor::fromRgba(0);  // transparent at rest and while disabled
};

}  // namespace vexo
