#include "vexo_ui/foundation/vexo_color_scheme.h"

#include <array>

namespace vexo {

namespace {

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

#define VEXO_COLOR_SLOT(name)                            \
    VexoColorSlot {                                      \
        QLatin1StringView(#name), &VexoColorScheme::name \
    }

constexpr std::array<VexoColorSlot, 38> colorSlots{
    VEXO_COLOR_SLOT(background),
    VEXO_COLOR_SLOT(surface),
    VEXO_COLOR_SLOT(surfaceSunken),
    VEXO_COLOR_SLOT(surfaceHover),
    VEXO_COLOR_SLOT(border),
    VEXO_COLOR_SLOT(borderStrong),
    VEXO_COLOR_SLOT(divider),
    VEXO_COLOR_SLOT(textPrimary),
    VEXO_COLOR_SLOT(textSecondary),
    VEXO_COLOR_SLOT(textMuted),
    VEXO_COLOR_SLOT(textDisabled),
    VEXO_COLOR_SLOT(accent),
    VEXO_COLOR_SLOT(accentHover),
    VEXO_COLOR_SLOT(accentSoft),
    VEXO_COLOR_SLOT(onAccent),
    VEXO_COLOR_SLOT(success),
    VEXO_COLOR_SLOT(successSoft),
    VEXO_COLOR_SLOT(warning),
    VEXO_COLOR_SLOT(warningSoft),
    VEXO_COLOR_SLOT(danger),
    VEXO_COLOR_SLOT(dangerSoft),
    VEXO_COLOR_SLOT(info),
    VEXO_COLOR_SLOT(infoSoft),
    VEXO_COLOR_SLOT(violet),
    VEXO_COLOR_SLOT(violetSoft),
    VEXO_COLOR_SLOT(statusAvailable),
    VEXO_COLOR_SLOT(statusOnCall),
    VEXO_COLOR_SLOT(statusBreak),
    VEXO_COLOR_SLOT(statusDoNotDisturb),
    VEXO_COLOR_SLOT(statusPostProcessing),
    VEXO_COLOR_SLOT(statusBlocked),
    VEXO_COLOR_SLOT(statusOffline),
    VEXO_COLOR_SLOT(scrim),
    VEXO_COLOR_SLOT(customerUnspecified),
    VEXO_COLOR_SLOT(customerWaiting),
    VEXO_COLOR_SLOT(customerFailed),
    VEXO_COLOR_SLOT(customerCanceled),
    VEXO_COLOR_SLOT(customerCompleted),
};

#undef VEXO_COLOR_SLOT

}  // namespace

std::span<const VexoColorSlot> VexoColorScheme::slotTable() {
    return colorSlots;
}

const VexoColorSlot *VexoColorScheme::slot(QLatin1StringView name) {
    for (const VexoColorSlot &slot : colorSlots) {
        if (slot.name == name) return &slot;
    }
    return nullptr;
}

VexoColorScheme VexoColorScheme::light() {
    return {
        .background = argb(0xFFFAFAF7),
        .surface = argb(0xFFFFFFFF),
        .surfaceSunken = argb(0xFFF4F3EE),
        .surfaceHover = argb(0xFFEFEEE9),
        .border = argb(0xFFE8E6DF),
        .borderStrong = argb(0xFFD8D5CC),
        .divider = argb(0xFFEDEBE4),
        .textPrimary = argb(0xFF1A1A17),
        .textSecondary = argb(0xFF5A5A52),
        .textMuted = argb(0xFF8A8A80),
        .textDisabled = argb(0xFFB5B3A8),
        .accent = argb(0xFF1F6F6B),
        .accentHover = argb(0xFF195854),
        .accentSoft = argb(0xFFE2EFEE),
        .onAccent = argb(0xFFFFFFFF),
        .success = argb(0xFF2E8B57),
        .successSoft = argb(0xFFE3F1E8),
        .warning = argb(0xFFC97A1F),
        .warningSoft = argb(0xFFFAEBD8),
        .danger = argb(0xFFC13B3B),
        .dangerSoft = argb(0xFFF8E2E2),
        .info = argb(0xFF2F6FB3),
        .infoSoft = argb(0xFFE2EAF4),
        .violet = argb(0xFF6D45B5),
        .violetSoft = argb(0xFFEDE6F8),
        .statusAvailable = argb(0xFF107C10),
        .statusOnCall = argb(0xFFE81123),
        .statusBreak = argb(0xFFFBC02D),
        .statusDoNotDisturb = argb(0xFFF7630C),
        .statusPostProcessing = argb(0xFF2F6FB3),
        .statusBlocked = argb(0xFFE81123),
        .statusOffline = argb(0xFF979593),
        .scrim = argb(0x52000000),
        .customerUnspecified = argb(0xFFD8D5CC),
        .customerWaiting = argb(0xFFC97A1F),
        .customerFailed = argb(0xFFC13B3B),
        .customerCanceled = argb(0xFF8A8A80),
        .customerCompleted = argb(0xFF2F6FB3),
    };
}

VexoColorScheme VexoColorScheme::dark() {
    return {
        .background = argb(0xFF0E110F),
        .surface = argb(0xFF161A18),
        .surfaceSunken = argb(0xFF0A0C0B),
        .surfaceHover = argb(0xFF1E2320),
        .border = argb(0xFF232826),
        .borderStrong = argb(0xFF2E3431),
        .divider = argb(0xFF1E2320),
        .textPrimary = argb(0xFFF1EFE7),
        .textSecondary = argb(0xFFB6B4A9),
        .textMuted = argb(0xFF807E73),
        .textDisabled = argb(0xFF4D4B43),
        .accent = argb(0xFF4FB3AD),
        .accentHover = argb(0xFF6FC4BE),
        .accentSoft = argb(0xFF1A2B29),
        .onAccent = argb(0xFF0E110F),
        .success = argb(0xFF51B07A),
        .successSoft = argb(0xFF163021),
        .warning = argb(0xFFDA9046),
        .warningSoft = argb(0xFF2C2014),
        .danger = argb(0xFFDC6363),
        .dangerSoft = argb(0xFF2C1717),
        .info = argb(0xFF5C9FE0),
        .infoSoft = argb(0xFF15212E),
        .violet = argb(0xFFA98BE6),
        .violetSoft = argb(0xFF251C35),
        .statusAvailable = argb(0xFF107C10),
        .statusOnCall = argb(0xFFE81123),
        .statusBreak = argb(0xFFFBC02D),
        .statusDoNotDisturb = argb(0xFFF7630C),
        .statusPostProcessing = argb(0xFF5C9FE0),
        .statusBlocked = argb(0xFFE81123),
        .statusOffline = argb(0xFF979593),
        .scrim = argb(0x99000000),
        .customerUnspecified = argb(0xFF5E6661),
        .customerWaiting = argb(0xFFDA9046),
        .customerFailed = argb(0xFFDC6363),
        .customerCanceled = argb(0xFF9C9A8F),
        .customerCompleted = argb(0xFF5C9FE0),
    };
}

VexoColorScheme VexoColorScheme::softphoneDark() {
    // The softphone area is a slightly lighter dark: only the surfaces, borders and divider move.
    VexoColorScheme scheme = dark();
    scheme.background = argb(0xFF191D1B);
    scheme.surface = argb(0xFF1E2320);
    scheme.surfaceSunken = argb(0xFF151816);
    scheme.surfaceHover = argb(0xFF282D2A);
    scheme.border = argb(0xFF2E3431);
    scheme.borderStrong = argb(0xFF3A413D);
    scheme.divider = argb(0xFF292E2B);
    return scheme;
}

}  // namespace vexo
