#pragma once

// The theme of Qt's own widgets inside a themed subtree, derived once per preset from its brightness
// and colour scheme: the accent swatch, the text styles, icon and divider colours, and the QPalette
// through which the embedded stock widgets (line edits, combo popups, tooltips) follow the scheme.

#include <QColor>
#include <QPalette>

#include "vexo_ui/foundation/vexo_color_scheme.h"
#include "vexo_ui/foundation/vexo_shadows.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

// `from` moved `amount` (0..1) of the way to `to`, each ARGB channel on its own, rounded to nearest.
QColor vexoBlend(const QColor &from, const QColor &to, double amount);

struct VexoAccentSwatch {
    QColor darkest;
    QColor darker;
    QColor dark;
    QColor normal;
    QColor light;  // accentHover, which is darker than the accent in the light scheme
    QColor lighter;
    QColor lightest;
    friend bool operator==(const VexoAccentSwatch &, const VexoAccentSwatch &) = default;
};

struct VexoTextTheme {
    VexoTextStyle display;
    VexoTextStyle titleLarge;
    VexoTextStyle title;
    VexoTextStyle subtitle;
    VexoTextStyle bodyLarge;
    VexoTextStyle bodyStrong;
    VexoTextStyle body;
    VexoTextStyle caption;
    friend bool operator==(const VexoTextTheme &, const VexoTextTheme &) = default;
};

struct VexoDividerTheme {
    QColor color = {};
    int horizontalMargin = 0;
    int verticalMargin = 0;
    friend bool operator==(const VexoDividerTheme &, const VexoDividerTheme &) = default;
};

class VexoToolkitTheme {
public:
    VexoToolkitTheme(VexoBrightness brightness, const VexoColorScheme &scheme);

    VexoBrightness brightness() const { return brightness_; }
    const VexoAccentSwatch &accent() const { return accent_; }
    const VexoTextTheme &typography() const { return typography_; }
    const QColor &iconColor() const { return iconColor_; }
    const VexoDividerTheme &divider() const { return divider_; }
    const QColor &scaffoldBackground() const { return scaffoldBackground_; }
    const QColor &cardColor() const { return cardColor_; }
    const QColor &inactiveColor() const { return inactiveColor_; }
    const QPalette &palette() const { return palette_; }

private:
    VexoBrightness brightness_;
    VexoAccentSwatch accent_;
    VexoTextTheme typography_;
    QColor iconColor_;
    VexoDividerTheme divider_;
    QColor scaffoldBackground_;
    QColor cardColor_;
    QColor inactiveColor_;
    QPalette palette_;
};

}  // namespace vexo
