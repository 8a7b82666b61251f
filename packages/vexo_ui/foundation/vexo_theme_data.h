#pragma once

// VexoThemeData: everything a screen draws with, as one immutable value. There are three presets,
// each made on first use and kept for the life of the process; a preset is compared by identity
// (`&a == &b`), so handing the same preset again changes nothing and another one re-themes.
//
//     const VexoThemeData &theme = VexoTheme::of(this);
//     painter.fillRect(rect(), theme.colorScheme().surface);
//     const int gap = theme.spacing().xs;

#include "vexo_ui/foundation/vexo_color_scheme.h"
#include "vexo_ui/foundation/vexo_shadows.h"
#include "vexo_ui/foundation/vexo_tokens.h"
#include "vexo_ui/foundation/vexo_toolkit_theme.h"

namespace vexo {

class VexoThemeData {
public:
    VexoThemeData(VexoBrightness brightness, VexoColorScheme colorScheme);

    VexoBrightness brightness() const { return brightness_; }
    const VexoColorScheme &colorScheme() const { return colorScheme_; }
    const VexoSpacing &spacing() const { return spacing_; }
    const VexoDensityMetrics &density() const { return density_; }
    const VexoRadii &radii() const { return radii_; }
    const VexoControlSizes &controlSizes() const { return controlSizes_; }
    const VexoMotion &motion() const { return motion_; }
    const VexoShadows &shadows() const { return shadows_; }
    const VexoToolkitTheme &toolkitTheme() const { return toolkitTheme_; }

    static const VexoThemeData &defaultLight();
    static const VexoThemeData &defaultDark();
    static const VexoThemeData &defaultSoftphoneDark();
    // The light preset for light, the dark one for dark.
    static const VexoThemeData &forBrightness(VexoBrightness brightness);

private:
    VexoBrightness brightness_;
    VexoColorScheme colorScheme_;
    VexoSpacing spacing_;
    VexoDensityMetrics density_;
    VexoRadii radii_;
    VexoControlSizes controlSizes_;
    VexoMotion motion_;
    VexoShadows shadows_;
    VexoToolkitTheme toolkitTheme_;
};

}  // namespace vexo
