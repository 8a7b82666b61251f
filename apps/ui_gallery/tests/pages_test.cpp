#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/ui_gallery/gallery_page.h"
#include "vexo_ui/testing/render.h"

namespace vexo::gallery {
namespace {

QWidget *findIn(const GallerySpecimen &specimen, const QString &key) {
    return specimen.widget->findChild<QWidget *>(key);
}

TEST(GalleryColors, AccentShadesArePaintedAsWorkedOutByHand) {
    struct Case {
        const char *preset;
        const char *shade;
        QRgb expected;
    };
    // light accent 0xFF1F6F6B, 35 % towards black: 31, 111, 107 times 0.65 is 20.15, 72.15, 69.55;
    // dark accent 0xFF4FB3AD, 38 % towards white: 79, 179, 173 plus 0.38 of 176, 76, 82 is 145.88,
    // 207.88, 204.16.
    for (const Case &c :
         std::initializer_list<Case>{{"light", "darkest", 0xFF144846}, {"dark", "lightest", 0xFF92D0CC}}) {
        SCOPED_TRACE(c.preset);
        std::vector<GallerySpecimen> specimens = colorSpecimens(galleryPreset(QLatin1String(c.preset)));
        const GallerySpecimen &swatch = specimens.at(1);
        ASSERT_EQ(swatch.name, QStringLiteral("accent_swatch"));
        const QImage image = testing::renderWidget(swatch.widget.get());
        QWidget *chip = findIn(swatch, QStringLiteral("vexo-gallery-chip-") + QLatin1String(c.shade));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(testing::pixelAt(image, testing::centreIn(chip, swatch.widget.get())).rgba(), c.expected);
    }
}

TEST(GalleryColors, EverySlotIsShownByNameInItsPresetsColour) {
    for (const char *preset : {"light", "dark", "softphone"}) {
        SCOPED_TRACE(preset);
        const VexoThemeData &theme = galleryPreset(QLatin1String(preset));
        std::vector<GallerySpecimen> specimens = colorSpecimens(theme);
        const GallerySpecimen &scheme = specimens.at(0);
        const QImage image = testing::renderWidget(scheme.widget.get());
        for (const VexoColorSlot &slot : VexoColorScheme::slotTable()) {
            QWidget *chip = findIn(scheme, QStringLiteral("vexo-gallery-chip-") + QString(slot.name));
            ASSERT_NE(chip, nullptr) << slot.name.data();
            const QColor colour = theme.colorScheme().*slot.member;
            if (colour.alpha() != 255) continue;  // the scrim shows over the background
            EXPECT_EQ(testing::pixelAt(image, testing::centreIn(chip, scheme.widget.get())), colour)
                << slot.name.data();
        }
    }
}

TEST(GalleryPages, EverySpecimenHasADistinctNameAndTextFitsItsSpecimen) {
    for (const GalleryPage &page : galleryPages()) {
        for (const QString &preset : page.presets) {
            QStringList names;
            for (GallerySpecimen &specimen : page.build(galleryPreset(preset))) {
                SCOPED_TRACE(
                    qPrintable(page.name + QLatin1Char('/') + specimen.name + QLatin1Char('.') + preset));
                EXPECT_FALSE(names.contains(specimen.name));
                names << specimen.name;
                const QImage image = testing::renderWidget(specimen.widget.get());
                // The specimen stands on its own preset's background (a shadow may darken it a little).
                const QColor corner = testing::pixelAt(image, {0, 0});
                const QColor background = galleryPreset(preset).colorScheme().background;
                EXPECT_LE(std::abs(corner.red() - background.red()) +
                              std::abs(corner.green() - background.green()) +
                              std::abs(corner.blue() - background.blue()),
                          8)
                    << qPrintable(corner.name());
                // Nothing laid out below its own size hint: a clipped line of text would show here.
                for (QWidget *child : specimen.widget->findChildren<QWidget *>()) {
                    // A hidden part shows no text; Qt keeps a scroll area's unused bar at a default size.
                    if (!child->isVisibleTo(specimen.widget.get())) continue;
                    EXPECT_GE(child->width(), child->minimumSizeHint().width())
                        << child->metaObject()->className();
                    EXPECT_GE(child->height(), child->minimumSizeHint().height())
                        << child->metaObject()->className();
                }
            }
        }
    }
}

}  // namespace
}  // namespace vexo::gallery
