#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

VexoThemeData::VexoThemeData(VexoBrightness brightness, VexoColorScheme colorScheme)
    : brightness_(brightness),
      colorScheme_(std::move(colorScheme)),
      shadows_(VexoShadows::forBrightness(brightness)),
      toolkitTheme_(brightness, colorScheme_) {}

const VexoThemeData &VexoThemeData::defaultLight() {
    static const VexoThemeData preset(VexoBrightness::light, VexoColorScheme::light());
    return preset;
}

const VexoThemeData &VexoThemeData::defaultDark() {
    static const VexoThemeData preset(VexoBrightness::dark, VexoColorScheme::dark());
    return preset;
}

const VexoThemeData &VexoThemeData::defaultSoftphoneDark() {
    static const VexoThemeData preset(VexoBrightness::dark, VexoColorScheme::softphoneDark());
    return preset;
}

const VexoThemeData &VexoThemeData::forBrightness(VexoBrightness brightness) {
    return brightness == VexoBrightness::dark ? defaultDark() : defaultLight();
}

}  // namespace vexo
