#include "vexo_ui/testing/golden.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "apps/ui_gallery/gallery_output.h"
#include "apps/ui_gallery/gallery_page.h"

// Every specimen of every gallery page against its golden, packages/vexo_ui/tests/golden/<page>/
// <specimen>.<preset>.png. With VEXO_UPDATE_GOLDENS=1 (scripts/update-goldens.sh) it rewrites the
// goldens that fail or are missing, deletes those of specimens that no longer exist, and lists them.
namespace vexo::gallery {
namespace {

bool updating() {
    return qEnvironmentVariable("VEXO_UPDATE_GOLDENS") == QLatin1String("1");
}

TEST(VexoUiGolden, EverySpecimenMatchesItsGolden) {
    const QDir goldens(QStringLiteral(VEXO_GOLDEN_DIR));
    const QString failures = QStringLiteral(VEXO_GOLDEN_FAILURE_DIR);
    if (updating() && qEnvironmentVariable("CI") == QLatin1String("true")) {
        FAIL() << "VEXO_UPDATE_GOLDENS is refused under CI=true: goldens are refreshed by a developer, "
                  "who looks at them before committing.";
    }
    QDir(failures).removeRecursively();
    QSet<QString> expected;
    QStringList changed;
    for (const GalleryPage &page : galleryPages()) {
        for (const RenderedSpecimen &specimen : renderPage(page)) {
            const QString relative = page.name + QLatin1Char('/') + specimen.fileName;
            expected.insert(relative);
            const QString path = goldens.filePath(relative);
            const QString name = relative.chopped(4);
            const bool existed = QFile::exists(path);
            const testing::GoldenResult result =
                testing::compareWithGolden(specimen.image, path, failures, name);
            if (result.passed) continue;
            if (updating()) {
                QDir().mkpath(QFileInfo(path).path());
                ASSERT_TRUE(specimen.image.save(path)) << path.toStdString();
                changed << (existed ? QStringLiteral("updated ") : QStringLiteral("added ")) + relative;
            } else {
                ADD_FAILURE() << result.message.toStdString();
            }
        }
    }
    for (QDirIterator it(goldens.path(), {QStringLiteral("*.png")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = goldens.relativeFilePath(path);
        if (expected.contains(relative)) continue;
        if (updating()) {
            ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
            changed << QStringLiteral("deleted ") + relative;
        } else {
            ADD_FAILURE() << "golden of no specimen: " << path.toStdString()
                          << " (scripts/update-goldens.sh deletes it)";
        }
    }
    if (updating()) {
        for (const QString &line : changed) std::printf("golden: %s\n", qPrintable(line));
        if (changed.isEmpty()) std::printf("golden: every golden is current\n");
    }
}

}  // namespace
}  // namespace vexo::gallery
