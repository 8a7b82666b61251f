#include "vexo_ui/foundation/vexo_shadows.h"

namespace vexo {

namespace {

VexoShadow layer(QRgb color, qreal y, qreal blur, qreal spread = 0) {
    return {QColor::fromRgba(color), QPointF(0, y), blur, spread};
}

}  // namespace

VexoShadows VexoShadows::light() {
    return {
        .low = {layer(0x0F14140F, 2, 6), layer(0x0A14140F, 1, 2)},
        .medium = {layer(0x1414140F, 8, 24), layer(0x0D14140F, 2, 6)},
        .high = {layer(0x2414140F, 24, 60), layer(0x1414140F, 8, 16)},
        .focusRing = {layer(0x2E1F6F6B, 0, 0, 3)},
    };
}

VexoShadows VexoShadows::dark() {
    return {
        .low = {layer(0x59000000, 2, 6), layer(0x4D000000, 1, 2)},
        .medium = {layer(0x66000000, 8, 24), layer(0x4D000000, 2, 6)},
        .high = {layer(0x80000000, 24, 60), layer(0x59000000, 8, 16)},
        .focusRing = {layer(0x404FB3AD, 0, 0, 3)},
    };
}

}  // namespace vexo
