#include "apps/ui_gallery/gallery_output.h"

#include <QDir>

#include "vexo_ui/testing/render.h"

namespace vexo::gallery {

std::vector<RenderedSpecimen> renderPage(const GalleryPage &page) {
    std::vector<RenderedSpecimen> rendered;
    for (const QString &preset : page.presets) {
        for (GallerySpecimen &specimen : page.build(galleryPreset(preset))) {
            if (!specimen.golden) continue;
            rendered.push_back({specimen.name + QLatin1Char('.') + preset + QStringLiteral(".png"),
                                testing::renderWidget(specimen.widget.get())});
        }
    }
    return rendered;
}

QStringList writePage(const GalleryPage &page, const QString &dir) {
    QDir().mkpath(dir);
    QStringList written;
    for (const RenderedSpecimen &specimen : renderPage(page)) {
        const QString path = QDir(dir).filePath(specimen.fileName);
        if (!specimen.image.save(path)) return {};
        written << path;
    }
    return written;
}

}  // namespace vexo::gallery
