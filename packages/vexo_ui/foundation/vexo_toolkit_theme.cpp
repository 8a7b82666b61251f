#include "vexo_ui/foundation/vexo_toolkit_theme.h"

#include <cmath>

namespace vexo {

namespace {

int blendChannel(int from, int to, double amount) {
    return static_cast<int>(std::lround(from + (to - from) * amount));
}

VexoTextStyle style(int pixelSize, QFont::Weight weight, const QColor &color) {
    return {.pixelSize = pixelSize, .weight = weight, .color = color};
}

QPalette paletteOf(VexoBrightness brightness, const VexoColorScheme &s) {
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor &text = disabled ? s.textDisabled : s.textPrimary;
        p.setColor(group, QPalette::Window, s.background);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, disabled ? s.surfaceSunken : s.surface);
        p.setColor(group, QPalette::AlternateBase, s.surfaceSunken);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, disabled ? s.textDisabled : s.textMuted);
        p.setColor(group, QPalette::Button, disabled ? s.surfaceSunken : s.surface);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, s.onAccent);
        p.setColor(group, QPalette::Highlight, disabled ? s.surfaceHover : s.accent);
        p.setColor(group, QPalette::HighlightedText, disabled ? s.textDisabled : s.onAccent);
        p.setColor(group, QPalette::ToolTipBase, s.surface);
        p.setColor(group, QPalette::ToolTipText, s.textPrimary);
        p.setColor(group, QPalette::Link, s.accent);
        p.setColor(group, QPalette::LinkVisited, s.accentHover);
        // Fusion draws frames and bevels from these.
        p.setColor(group, QPalette::Light, s.surfaceHover);
        p.setColor(group, QPalette::Midlight, s.border);
        p.setColor(group, QPalette::Mid, s.border);
        p.setColor(group, QPalette::Dark, s.borderStrong);
        p.setColor(group, QPalette::Shadow,
                   brightness == VexoBrightness::dark ? s.surfaceSunken : s.borderStrong);
    }
    return p;
}

}  // namespace

QColor vexoBlend(const QColor &from, const QColor &to, double amount) {
    const QRgb a = from.rgba();
    const QRgb b = to.rgba();
    return QColor::fromRgba(
        qRgba(blendChannel(qRed(a), qRed(b), amount), blendChannel(qGreen(a), qGreen(b), amount),
              blendChannel(qBlue(a), qBlue(b), amount), blendChannel(qAlpha(a), qAlpha(b), amount)));
}

VexoToolkitTheme::VexoToolkitTheme(VexoBrightness brightness, const VexoColorScheme &scheme)
    : brightness_(brightness),
      iconColor_(brightness == VexoBrightness::dark ? scheme.textPrimary : scheme.textSecondary),
      divider_{.color = scheme.divider},
      scaffoldBackground_(scheme.background),
      cardColor_(scheme.surface),
      inactiveColor_(scheme.textDisabled),
      palette_(paletteOf(brightness, scheme)) {
    const QColor black = QColor::fromRgba(0xFF000000);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    accent_ = {
        .darkest = vexoBlend(scheme.accent, black, 0.35),
        .darker = vexoBlend(scheme.accent, black, 0.24),
        .dark = vexoBlend(scheme.accent, black, 0.14),
        .normal = scheme.accent,
        .light = scheme.accentHover,
        .lighter = vexoBlend(scheme.accent, white, 0.24),
        .lightest = vexoBlend(scheme.accent, white, 0.38),
    };
    const QColor &primary = scheme.textPrimary;
    typography_ = {
        .display = style(40, QFont::DemiBold, primary),
        .titleLarge = style(28, QFont::DemiBold, primary),
        .title = style(20, QFont::DemiBold, primary),
        .subtitle = style(16, QFont::DemiBold, primary),
        .bodyLarge = style(14, QFont::Normal, primary),
        .bodyStrong = style(13, QFont::DemiBold, primary),
        .body = style(13, QFont::Normal, primary),
        .caption = style(12, QFont::Normal, scheme.textSecondary),
    };
}

}  // namespace vexo
