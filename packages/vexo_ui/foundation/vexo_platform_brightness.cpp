#include "vexo_ui/foundation/vexo_platform_brightness.h"

#include <QSettings>
#include <QVariant>

namespace vexo {

namespace {

std::optional<VexoBrightness> systemBrightness() {
#ifdef Q_OS_WIN
    // Qt 6.4 gives no colour-scheme hint, so the registry is read directly.
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    bool ok = false;
    const int light = value.toInt(&ok);
    if (!value.isValid() || !ok) return std::nullopt;
    return light == 0 ? VexoBrightness::dark : VexoBrightness::light;
#else
    return std::nullopt;
#endif
}

VexoPlatformBrightness::Source &source() {
    static VexoPlatformBrightness::Source installed = systemBrightness;
    return installed;
}

}  // namespace

std::optional<VexoBrightness> VexoPlatformBrightness::current() {
    return source() ? source()() : std::nullopt;
}

VexoPlatformBrightness::Replacement::Replacement(Source replacement) : previous_(std::move(source())) {
    source() = std::move(replacement);
}

VexoPlatformBrightness::Replacement::~Replacement() {
    source() = std::move(previous_);
}

}  // namespace vexo
