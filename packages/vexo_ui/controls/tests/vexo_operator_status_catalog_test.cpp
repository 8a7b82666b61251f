#include "vexo_ui/controls/vexo_operator_status_catalog.h"

#include <gtest/gtest.h>

#include <memory>

#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

constexpr OperatorWorkStatus everyStatus[] = {
    OperatorWorkStatus::unknown, OperatorWorkStatus::available,  OperatorWorkStatus::postProcessing,
    OperatorWorkStatus::onBreak, OperatorWorkStatus::notDisturb, OperatorWorkStatus::blocked,
    OperatorWorkStatus::offline, OperatorWorkStatus::onCall};

const VexoThemeData *const presets[] = {&VexoThemeData::defaultLight(), &VexoThemeData::defaultDark(),
                                        &VexoThemeData::defaultSoftphoneDark()};

TEST(VexoOperatorStatusCatalogTest, EveryStatusHasItsLabelColourAndGlyph) {
    struct Row {
        OperatorWorkStatus status;
        const char *label;
        QRgb color;  // in the light preset
        char16_t icon;
    };
    const Row rows[] = {
        {OperatorWorkStatus::unknown, "Статус неизвестен", 0xFF979593, 0xE545},
        {OperatorWorkStatus::available, "Готов", 0xFF107C10, 0xECED},
        {OperatorWorkStatus::postProcessing, "Обработка", 0xFF2F6FB3, 0xE9F5},
        {OperatorWorkStatus::onBreak, "Перерыв", 0xFFFBC02D, 0xF49C},
        {OperatorWorkStatus::notDisturb, "Занят", 0xFFF7630C, 0xF2D9},
        {OperatorWorkStatus::blocked, "Блокировка", 0xFFE81123, 0xE8F8},
        {OperatorWorkStatus::offline, "Офлайн", 0xFF979593, 0xE545},
        {OperatorWorkStatus::onCall, "Вызов", 0xFFE81123, 0xE270},
    };
    const VexoThemeData &light = VexoThemeData::defaultLight();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(VexoOperatorStatusCatalog::labelOf(row.status), QString::fromUtf8(row.label));
        EXPECT_EQ(VexoOperatorStatusCatalog::colorOf(row.status, light).rgba(), row.color);
        EXPECT_EQ(VexoOperatorStatusCatalog::iconOf(row.status), row.icon);
        EXPECT_TRUE(VexoIcon::has(row.icon));
        EXPECT_EQ(VexoOperatorStatusCatalog::presentationOf(row.status, light),
                  (VexoOperatorStatusPresentation{QString::fromUtf8(row.label), QColor::fromRgba(row.color),
                                                  row.icon}));
    }
}

TEST(VexoOperatorStatusCatalogTest, UnknownAndOfflineLookAlikeButReadDifferently) {
    for (const VexoThemeData *theme : presets) {
        const auto unknown = VexoOperatorStatusCatalog::presentationOf(OperatorWorkStatus::unknown, *theme);
        const auto offline = VexoOperatorStatusCatalog::presentationOf(OperatorWorkStatus::offline, *theme);
        EXPECT_EQ(unknown.color, offline.color);
        EXPECT_EQ(unknown.icon, offline.icon);
        EXPECT_NE(unknown.label, offline.label);
    }
}

TEST(VexoOperatorStatusCatalogTest, OnlyPostProcessingFollowsTheTheme) {
    EXPECT_EQ(
        VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::postProcessing, VexoThemeData::defaultLight())
            .rgba(),
        0xFF2F6FB3u);
    EXPECT_EQ(
        VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::postProcessing, VexoThemeData::defaultDark())
            .rgba(),
        0xFF5C9FE0u);
    EXPECT_EQ(VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::postProcessing,
                                                 VexoThemeData::defaultSoftphoneDark())
                  .rgba(),
              0xFF5C9FE0u);
    for (const OperatorWorkStatus status : everyStatus) {
        if (status == OperatorWorkStatus::postProcessing) continue;
        SCOPED_TRACE(static_cast<int>(status));
        const QColor light = VexoOperatorStatusCatalog::colorOf(status, VexoThemeData::defaultLight());
        EXPECT_EQ(VexoOperatorStatusCatalog::colorOf(status, VexoThemeData::defaultDark()), light);
        EXPECT_EQ(VexoOperatorStatusCatalog::colorOf(status, VexoThemeData::defaultSoftphoneDark()), light);
    }
}

TEST(VexoOperatorStatusCatalogTest, AUserChoosesAmongAvailableBreakAndDoNotDisturb) {
    const VexoThemeData &dark = VexoThemeData::defaultDark();
    const std::vector<VexoUserStatusOption> options = VexoOperatorStatusCatalog::manualStatusOptions(dark);
    ASSERT_EQ(options.size(), 3u);
    const OperatorWorkStatus expected[] = {OperatorWorkStatus::available, OperatorWorkStatus::onBreak,
                                           OperatorWorkStatus::notDisturb};
    const char *names[] = {"available", "onBreak", "notDisturb"};
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const VexoUserStatusOption &option = options[i];
        EXPECT_EQ(option.name, QLatin1String(names[i]));
        EXPECT_EQ(option.label, VexoOperatorStatusCatalog::labelOf(expected[i]));
        EXPECT_EQ(option.color, VexoOperatorStatusCatalog::colorOf(expected[i], dark));
        EXPECT_EQ(option.icon, VexoOperatorStatusCatalog::iconOf(expected[i]));
        ASSERT_TRUE(option.indicatorBuilder);
        auto parent = std::make_unique<QWidget>();
        QWidget *built = option.indicatorBuilder(12, parent.get());
        auto *indicator = qobject_cast<VexoOperatorStatusIndicator *>(built);
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->parentWidget(), parent.get());
        EXPECT_EQ(indicator->props().status, expected[i]);
        EXPECT_EQ(indicator->size(), QSize(12, 12));
        EXPECT_TRUE(indicator->toolTip().isEmpty());
    }
}

}  // namespace
}  // namespace vexo
