#include "vexo_ui/foundation/vexo_theme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "vexo_ui/foundation/tests/theme_probe.h"
#include "vexo_ui/foundation/vexo_platform_brightness.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

VexoPlatformBrightness::Source reporting(std::optional<VexoBrightness> brightness) {
    return [brightness] { return brightness; };
}

TEST(VexoThemeOf, FallsBackToTheNearestToolkitThemeThenToThePlatform) {
    struct Case {
        const char *name;
        std::optional<VexoBrightness> platform;
        const VexoToolkitTheme *paletteScope;
        const VexoThemeData *expected;
    };
    const VexoToolkitTheme &lightToolkit = VexoThemeData::defaultLight().toolkitTheme();
    const VexoToolkitTheme &darkToolkit = VexoThemeData::defaultSoftphoneDark().toolkitTheme();
    for (const Case &c : std::initializer_list<Case>{
             {"platform dark", VexoBrightness::dark, nullptr, &VexoThemeData::defaultDark()},
             {"platform light", VexoBrightness::light, nullptr, &VexoThemeData::defaultLight()},
             {"no information", std::nullopt, nullptr, &VexoThemeData::defaultLight()},
             {"light palette over a dark platform", VexoBrightness::dark, &lightToolkit,
              &VexoThemeData::defaultLight()},
             {"dark palette over a light platform", VexoBrightness::light, &darkToolkit,
              &VexoThemeData::defaultDark()},
         }) {
        SCOPED_TRACE(c.name);
        VexoPlatformBrightness::Replacement platform(reporting(c.platform));
        std::unique_ptr<QWidget> root;
        auto *probe = new ThemeProbe;
        if (c.paletteScope) {
            root = std::make_unique<VexoToolkitThemeScope>(*c.paletteScope, probe);
        } else {
            root = std::make_unique<QWidget>();
            probe->setParent(root.get());
        }
        EXPECT_EQ(&VexoTheme::of(probe), c.expected);
        EXPECT_EQ(&VexoTheme::of(probe), &VexoTheme::of(probe));
    }
}

TEST(VexoThemeOf, TheApplicationPairDecidesBeforeThePlatform) {
    VexoPlatformBrightness::Replacement platform(reporting(VexoBrightness::light));
    VexoApplicationTheme::install(VexoThemeData::defaultLight().toolkitTheme(),
                                  VexoThemeData::defaultDark().toolkitTheme(),
                                  VexoApplicationTheme::Mode::dark);
    QWidget widget;
    EXPECT_EQ(&VexoTheme::of(&widget), &VexoThemeData::defaultDark());
    VexoApplicationTheme::uninstall();
    EXPECT_EQ(&VexoTheme::of(&widget), &VexoThemeData::defaultLight());
}

TEST(VexoThemeScope, TheInnermostScopeWinsForKitAndStockWidgets) {
    VexoPlatformBrightness::Replacement platform(reporting(VexoBrightness::dark));
    auto *inner = new VexoThemeScope(VexoThemeData::defaultLight());
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *probe = new ThemeProbe;
    auto *edit = new QLineEdit;
    edit->setText(QStringLiteral("text"));
    layout->addWidget(probe);
    layout->addWidget(edit);
    inner->setChild(content);
    VexoThemeScope outer(VexoThemeData::defaultSoftphoneDark(), inner);

    const VexoColorScheme &light = VexoThemeData::defaultLight().colorScheme();
    EXPECT_EQ(&VexoTheme::of(probe), &VexoThemeData::defaultLight());
    EXPECT_EQ(edit->palette().color(QPalette::Base), light.surface);
    EXPECT_EQ(edit->palette().color(QPalette::Text), light.textPrimary);
    const QImage image = testing::renderWidget(&outer);
    EXPECT_EQ(testing::pixelAt(image, testing::centreIn(probe, &outer)), light.surface);
    // The line edit's fill, right of its text.
    EXPECT_EQ(testing::pixelAt(image, edit->mapTo(&outer, QPoint(edit->width() - 6, edit->height() / 2))),
              light.surface);
}

TEST(VexoThemeScope, AChildGivenAtConstructionTakesTheScopesData) {
    auto *probe = new ThemeProbe;
    VexoThemeScope scope(VexoThemeData::defaultSoftphoneDark(), probe);
    EXPECT_EQ(&probe->theme(), &VexoThemeData::defaultSoftphoneDark());
}

TEST(VexoThemeScope, AWidgetThatDeletesASiblingOnTheChangeDoesNotStopIt) {
    auto *content = new QWidget;
    auto *first = new ThemeProbe(content);
    auto *second = new ThemeProbe(content);
    auto *third = new ThemeProbe(content);
    first->onChange = [second] { delete second; };
    VexoThemeScope scope(VexoThemeData::defaultDark(), content);
    scope.setData(VexoThemeData::defaultLight());
    EXPECT_EQ(first->changeEvents, 1);
    EXPECT_EQ(third->changeEvents, 1);
}

TEST(VexoThemeScope, TheSamePresetSendsNoChangeEventAndAnotherSendsOneToEachDescendant) {
    auto *content = new QWidget;
    auto *first = new ThemeProbe(content);
    auto *second = new ThemeProbe(new QWidget(content));
    VexoThemeScope scope(VexoThemeData::defaultDark(), content);

    scope.setData(VexoThemeData::defaultDark());
    EXPECT_EQ(first->changeEvents, 0);
    EXPECT_EQ(second->changeEvents, 0);

    scope.setData(VexoThemeData::defaultSoftphoneDark());
    EXPECT_EQ(first->changeEvents, 1);
    EXPECT_EQ(second->changeEvents, 1);
    EXPECT_EQ(&second->theme(), &VexoThemeData::defaultSoftphoneDark());

    auto *later = new ThemeProbe(content);
    scope.setData(VexoThemeData::defaultLight());
    EXPECT_EQ(later->changeEvents, 1);
    EXPECT_EQ(first->changeEvents, 2);
    EXPECT_EQ(&later->theme(), &VexoThemeData::defaultLight());
}

TEST(VexoThemeScope, ANestedScopeKeepsItsSubtreeOutOfTheOuterChange) {
    auto *inner = new VexoThemeScope(VexoThemeData::defaultSoftphoneDark());
    auto *probe = new ThemeProbe;
    inner->setChild(probe);
    VexoThemeScope outer(VexoThemeData::defaultLight(), inner);
    outer.setData(VexoThemeData::defaultDark());
    EXPECT_EQ(probe->changeEvents, 0);
    EXPECT_EQ(&probe->theme(), &VexoThemeData::defaultSoftphoneDark());
}

TEST(VexoThemeScope, AWidgetMovedFromADarkScopeToALightOneRepaintsLight) {
    auto *darkContent = new QWidget;
    auto *lightContent = new QWidget;
    QWidget window;
    window.resize(200, 100);
    auto *layout = new QHBoxLayout(&window);
    auto *dark = new VexoThemeScope(VexoThemeData::defaultDark(), darkContent);
    auto *light = new VexoThemeScope(VexoThemeData::defaultLight(), lightContent);
    layout->addWidget(dark);
    layout->addWidget(light);
    auto *probe = new ThemeProbe(darkContent);
    const QImage before = testing::renderWidget(&window);
    EXPECT_EQ(testing::pixelAt(before, testing::centreIn(probe, &window)),
              VexoThemeData::defaultDark().colorScheme().surface);

    probe->setParent(lightContent);
    probe->show();
    const QImage after = testing::renderWidget(&window);
    EXPECT_EQ(testing::pixelAt(after, testing::centreIn(probe, &window)),
              VexoThemeData::defaultLight().colorScheme().surface);
}

// A palette-only scope of the softphone's toolkit theme and a full softphone scope hand down the same
// palette, so only the new parent tells the widget that its theme data changed.
TEST(VexoThemeScope, AWidgetMovedBetweenScopesOfOnePaletteTakesTheNewScopesData) {
    const VexoThemeData &softphone = VexoThemeData::defaultSoftphoneDark();
    auto *paletteOnlyContent = new QWidget;
    auto *scopedContent = new QWidget;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(new VexoToolkitThemeScope(softphone.toolkitTheme(), paletteOnlyContent));
    layout->addWidget(new VexoThemeScope(softphone, scopedContent));
    auto *probe = new ThemeProbe(paletteOnlyContent);
    EXPECT_EQ(&probe->theme(), &VexoThemeData::defaultDark());

    probe->setParent(scopedContent);
    EXPECT_EQ(&probe->theme(), &softphone);
}

TEST(VexoThemeScope, AWidgetWhoseAncestorMovesIntoAScopeOfItsOwnPaletteTakesThatScopesTheme) {
    // The palette that the dark scope hands down is already the container's, so no event tells the
    // probe; what it paints must still follow the scope it is now in.
    const VexoThemeData &dark = VexoThemeData::defaultDark();
    QWidget window;
    window.setPalette(dark.toolkitTheme().palette());
    auto *layout = new QHBoxLayout(&window);
    auto *container = new QWidget;
    layout->addWidget(container);
    auto *probe = new ThemeProbe(container);
    EXPECT_EQ(&probe->theme(), &VexoThemeData::defaultLight());

    auto *scope = new VexoThemeScope(dark, nullptr, &window);
    layout->addWidget(scope);
    scope->setChild(container);
    EXPECT_EQ(&probe->theme(), &dark);  // what its paint reads
}

TEST(VexoThemeScope, AWidgetWhoseShownAncestorMovesIntoAnotherScopeRefreshesWhenShownThere) {
    // Looks applied once (a label's palette, a picture) must be applied again: the move reaches the
    // ancestor alone, the showing that follows reaches every widget.
    // Same palette on both sides, as when a specimen in a dark scope moves into the dark window.
    const VexoThemeData &dark = VexoThemeData::defaultDark();
    QWidget window;
    window.setPalette(dark.toolkitTheme().palette());
    auto *layout = new QHBoxLayout(&window);
    auto *container = new QWidget;
    layout->addWidget(container);
    auto *probe = new ThemeProbe(container);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(&probe->theme(), &VexoThemeData::defaultLight());
    const int before = probe->refreshes;

    auto *scope = new VexoThemeScope(dark, nullptr, &window);
    layout->addWidget(scope);
    scope->setChild(container);
    QCoreApplication::processEvents();  // the layout shows the moved child
    EXPECT_TRUE(probe->isVisible());
    EXPECT_EQ(probe->refreshes, before + 1);
    EXPECT_EQ(&probe->theme(), &dark);
}

}  // namespace
}  // namespace vexo
