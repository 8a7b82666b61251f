#include "vexo_ui/testing/golden.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vexo::testing {
namespace {

QImage plain(QRgb color) {
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Moves the first `count` pixels' red channel by `delta`.
QImage shifted(QImage image, int count, int delta) {
    for (int i = 0; i < count; ++i) {
        const QPoint at(i % image.width(), i / image.width());
        const QRgb pixel = image.pixel(at);
        image.setPixel(at, qRgba(qRed(pixel) + delta, qGreen(pixel), qBlue(pixel), qAlpha(pixel)));
    }
    return image;
}

class GoldenComparison : public ::testing::Test {
protected:
    QString golden(const QImage &image) {
        const QString path = dir_.filePath(QStringLiteral("golden/page/specimen.light.png"));
        QDir().mkpath(QFileInfo(path).path());
        image.save(path);
        return path;
    }
    QString failures() const { return dir_.filePath(QStringLiteral("failures")); }
    QTemporaryDir dir_;
};

TEST_F(GoldenComparison, ChannelsOffByNineOverOnePercentFailAndOffByEightEverywherePass) {
    const QImage expected = plain(qRgba(100, 120, 140, 255));
    const QString path = golden(expected);

    const GoldenResult nine =
        compareWithGolden(shifted(expected, 100, 9), path, failures(), "page/specimen.light");
    EXPECT_FALSE(nine.passed);
    EXPECT_EQ(nine.differingPixels, 100);

    const GoldenResult eight =
        compareWithGolden(shifted(expected, 10000, 8), path, failures(), "page/specimen.light");
    EXPECT_TRUE(eight.passed) << eight.message.toStdString();

    // Half a percent is still within the bound; one pixel more is not.
    EXPECT_TRUE(compareWithGolden(shifted(expected, 50, 9), path, failures(), "page/specimen.light").passed);
    EXPECT_FALSE(compareWithGolden(shifted(expected, 51, 9), path, failures(), "page/specimen.light").passed);
}

TEST_F(GoldenComparison, AFailureWritesActualExpectedAndDiffAndNamesThem) {
    const QImage expected = plain(qRgba(10, 20, 30, 255));
    const QString path = golden(expected);
    const GoldenResult result =
        compareWithGolden(shifted(expected, 500, 40), path, failures(), "page/specimen.light");
    ASSERT_FALSE(result.passed);
    for (const char *suffix : {".actual.png", ".expected.png", ".diff.png"}) {
        const QString written = failures() + QStringLiteral("/page/specimen.light") + QLatin1String(suffix);
        EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
        EXPECT_TRUE(result.message.contains(written)) << result.message.toStdString();
    }
    EXPECT_EQ(countDifferingPixels(QImage(failures() + "/page/specimen.light.actual.png"), expected, 8), 500);
}

TEST_F(GoldenComparison, AMissingGoldenFailsAndNamesItsPath) {
    const QString path = dir_.filePath(QStringLiteral("golden/page/absent.dark.png"));
    const GoldenResult result =
        compareWithGolden(plain(qRgba(0, 0, 0, 255)), path, failures(), "page/absent.dark");
    EXPECT_FALSE(result.passed);
    EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
}

TEST_F(GoldenComparison, AnotherSizeFails) {
    const QString path = golden(plain(qRgba(0, 0, 0, 255)));
    QImage wider(101, 100, QImage::Format_ARGB32);
    wider.fill(qRgba(0, 0, 0, 255));
    EXPECT_FALSE(compareWithGolden(wider, path, failures(), "page/specimen.light").passed);
}

}  // namespace
}  // namespace vexo::testing
