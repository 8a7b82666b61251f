#include "vexo_ui/foundation/vexo_theme_data.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(VexoThemeData, PresetsAreMadeOnceAndSharedByReference) {
    EXPECT_EQ(&VexoThemeData::defaultDark(), &VexoThemeData::defaultDark());
    EXPECT_NE(&VexoThemeData::defaultDark(), &VexoThemeData::defaultSoftphoneDark());
    EXPECT_EQ(&VexoThemeData::forBrightness(VexoBrightness::dark), &VexoThemeData::defaultDark());
}

TEST(VexoThemeData, TheSoftphonePresetDiffersFromDarkInExactlyTheFirstSevenSlots) {
    const VexoColorScheme &dark = VexoThemeData::defaultDark().colorScheme();
    const VexoColorScheme &softphone = VexoThemeData::defaultSoftphoneDark().colorScheme();
    const auto table = VexoColorScheme::slotTable();
    ASSERT_EQ(table.size(), 38u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name.data());
        EXPECT_EQ(dark.*table[i].member != softphone.*table[i].member, i < 7);
    }
    EXPECT_EQ(softphone.border, dark.borderStrong);
    EXPECT_EQ(softphone.border, QColor::fromRgba(0xFF2E3431));
    EXPECT_EQ(softphone.statusPostProcessing, QColor::fromRgba(0xFF5C9FE0));
    EXPECT_EQ(VexoThemeData::defaultSoftphoneDark().brightness(), VexoBrightness::dark);
    EXPECT_EQ(VexoThemeData::defaultSoftphoneDark().shadows(), VexoThemeData::defaultDark().shadows());
}

TEST(VexoThemeData, SlotsAreFoundByTheirNames) {
    const VexoColorSlot *slot = VexoColorScheme::slot(QLatin1StringView("statusDoNotDisturb"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(VexoThemeData::defaultLight().colorScheme().*slot->member, QColor::fromRgba(0xFFF7630C));
    EXPECT_EQ(VexoColorScheme::slot(QLatin1StringView("statusDnd")), nullptr);
}

TEST(VexoBlend, MovesEveryChannelAlphaIncludedAndRoundsToNearest) {
    struct Case {
        QRgb from, to;
        double amount;
        QRgb expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {0xFF1F6F6B, 0xFF000000, 0.35, 0xFF144846},  // 20.15, 72.15, 69.55
             {0xFF4FB3AD, 0xFFFFFFFF, 0.38, 0xFF92D0CC},  // 145.88, 207.88, 204.16
             {0x80000000, 0xFFFFFFFF, 0.5, 0xC0808080},   // alpha 191.5 rounds up
         }) {
        EXPECT_EQ(vexoBlend(QColor::fromRgba(c.from), QColor::fromRgba(c.to), c.amount).rgba(), c.expected);
    }
}

TEST(VexoToolkitTheme, TheLightShadeOfTheAccentIsTheHoverColourEvenWhereItIsDarker) {
    const VexoThemeData &light = VexoThemeData::defaultLight();
    EXPECT_EQ(light.toolkitTheme().accent().light, light.colorScheme().accentHover);
    EXPECT_LT(light.toolkitTheme().accent().light.lightness(), light.colorScheme().accent.lightness());
}

TEST(VexoToolkitTheme, StockWidgetsTakeTheSchemesColours) {
    const VexoThemeData &dark = VexoThemeData::defaultDark();
    const QPalette &palette = dark.toolkitTheme().palette();
    EXPECT_EQ(palette.color(QPalette::Window), dark.colorScheme().background);
    EXPECT_EQ(palette.color(QPalette::Base), dark.colorScheme().surface);
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), dark.colorScheme().textDisabled);
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), dark.colorScheme().textMuted);
    EXPECT_EQ(palette.color(QPalette::Highlight), dark.colorScheme().accent);
}

}  // namespace
}  // namespace vexo
