#pragma once

// Golden images: a rendered specimen against the PNG kept in the source tree. A pixel differs when one
// of its channels is off by more than `channelTolerance`; an image fails when more than
// `failingFraction` of its pixels differ, when its size differs, or when there is no golden. A failure
// writes the actual image, the expected one and a diff (differing pixels opaque, the rest faded) into
// `failureDir` and names them in its message.
//
//     const GoldenResult result = compareWithGolden(image, goldens + "/colors/scheme.dark.png",
//                                                   failures, "colors/scheme.dark");
//     EXPECT_TRUE(result.passed) << result.message.toStdString();

#include <QImage>
#include <QString>

namespace vexo::testing {

struct GoldenTolerance {
    int channelTolerance = 8;
    double failingFraction = 0.005;
};

struct GoldenResult {
    bool passed = false;
    qint64 differingPixels = 0;
    QString message;
};

// The pixels of `actual` and `expected` (same size) that differ beyond the tolerance.
qint64 countDifferingPixels(const QImage &actual, const QImage &expected, int channelTolerance);
QImage diffImage(const QImage &actual, const QImage &expected, int channelTolerance);

GoldenResult compareWithGolden(const QImage &actual, const QString &goldenPath, const QString &failureDir,
                               const QString &name, GoldenTolerance tolerance = {});

}  // namespace vexo::testing
