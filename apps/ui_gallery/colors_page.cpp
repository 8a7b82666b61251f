#include <QGridLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"

namespace vexo::gallery {

namespace {

constexpr int tileWidth = 236;

QWidget *grid(const std::vector<std::pair<QString, QColor>> &swatches, const VexoThemeData &theme,
              int columns) {
    auto *content = new QWidget;
    auto *layout = new QGridLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(theme.spacing().md);
    layout->setVerticalSpacing(theme.spacing().xs);
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        layout->addWidget(swatchTile(swatches[i].first, swatches[i].second, theme, tileWidth),
                          int(i) / columns, int(i) % columns);
    }
    return content;
}

}  // namespace

std::vector<GallerySpecimen> colorSpecimens(const VexoThemeData &theme) {
    std::vector<std::pair<QString, QColor>> scheme;
    for (const VexoColorSlot &slot : VexoColorScheme::slotTable()) {
        scheme.emplace_back(QString(slot.name), theme.colorScheme().*slot.member);
    }
    const VexoAccentSwatch &accent = theme.toolkitTheme().accent();
    const std::vector<std::pair<QString, QColor>> swatch{
        {QStringLiteral("darkest"), accent.darkest},   {QStringLiteral("darker"), accent.darker},
        {QStringLiteral("dark"), accent.dark},         {QStringLiteral("normal"), accent.normal},
        {QStringLiteral("light"), accent.light},       {QStringLiteral("lighter"), accent.lighter},
        {QStringLiteral("lightest"), accent.lightest},
    };
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("scheme"), specimenFrame(theme, grid(scheme, theme, 3))});
    specimens.push_back({QStringLiteral("accent_swatch"), specimenFrame(theme, grid(swatch, theme, 1))});
    return specimens;
}

}  // namespace vexo::gallery
