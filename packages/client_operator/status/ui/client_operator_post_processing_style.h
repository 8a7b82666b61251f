#pragma once

// The post-processing card's fixed colours.

#include <QColor>

namespace vexo {

struct ClientOperatorPostProcessingStyle {
    QColor reportBackground = QColor::fromRgba(0);  // transparent: the report lies on the card
};

}  // namespace vexo
