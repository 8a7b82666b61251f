#pragma once

// Elevation shadows and the focus ring. A token is a list of layers, painted first to last below the
// shape that casts them; the light set serves light themes, the dark set every dark one.

#include <QColor>
#include <QPointF>
#include <vector>

namespace vexo {

enum class VexoBrightness { light, dark };

struct VexoShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
    friend bool operator==(const VexoShadow &, const VexoShadow &) = default;
};

using VexoShadowList = std::vector<VexoShadow>;

struct VexoShadows {
    VexoShadowList low;     // dragged items, call cards
    VexoShadowList medium;  // flyouts, toasts, the notification panel
    VexoShadowList high;    // floating windows, detail panels
    VexoShadowList focusRing;

    static VexoShadows light();
    static VexoShadows dark();
    static VexoShadows forBrightness(VexoBrightness brightness) {
        return brightness == VexoBrightness::dark ? dark() : light();
    }
    friend bool operator==(const VexoShadows &, const VexoShadows &) = default;
};

}  // namespace vexo
