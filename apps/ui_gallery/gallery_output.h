#pragma once

// Writing a page's specimens as PNGs: <dir>/<specimen>.<preset>.png, one per specimen and preset.

#include <QImage>
#include <QString>
#include <vector>

#include "apps/ui_gallery/gallery_page.h"

namespace vexo::gallery {

struct RenderedSpecimen {
    QString fileName;  // <specimen>.<preset>.png
    QImage image;
};

std::vector<RenderedSpecimen> renderPage(const GalleryPage &page);
// The files written; an empty list when one could not be written.
QStringList writePage(const GalleryPage &page, const QString &dir);

}  // namespace vexo::gallery
