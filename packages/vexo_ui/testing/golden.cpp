#include "vexo_ui/testing/golden.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

namespace vexo::testing {

namespace {

bool channelsDiffer(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
           std::abs(qBlue(a) - qBlue(b)) > tolerance || std::abs(qAlpha(a) - qAlpha(b)) > tolerance;
}

QImage normalised(const QImage &image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

qint64 countDifferingPixels(const QImage &actual, const QImage &expected, int channelTolerance) {
    const QImage a = normalised(actual);
    const QImage b = normalised(expected);
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += channelsDiffer(left[x], right[x], channelTolerance) ? 1 : 0;
    }
    return count;
}

QImage diffImage(const QImage &actual, const QImage &expected, int channelTolerance) {
    const QImage a = normalised(actual);
    const QImage b = normalised(expected);
    QImage diff(a.size(), QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(diff.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Differing pixels in full magenta, the rest as a faint grey of the expected image.
            out[x] = channelsDiffer(left[x], right[x], channelTolerance)
                         ? qRgba(255, 0, 255, 255)
                         : qRgba(qGray(right[x]), qGray(right[x]), qGray(right[x]), 48);
        }
    }
    return diff;
}

GoldenResult compareWithGolden(const QImage &actual, const QString &goldenPath, const QString &failureDir,
                               const QString &name, GoldenTolerance tolerance) {
    GoldenResult result;
    const QImage expected(goldenPath);
    QString problem;
    if (expected.isNull()) {
        problem = QStringLiteral("no golden at %1").arg(goldenPath);
    } else if (expected.size() != actual.size()) {
        problem = QStringLiteral("size %1x%2, golden %3x%4")
                      .arg(actual.width())
                      .arg(actual.height())
                      .arg(expected.width())
                      .arg(expected.height());
    } else {
        result.differingPixels = countDifferingPixels(actual, expected, tolerance.channelTolerance);
        const qint64 total = qint64(actual.width()) * actual.height();
        if (double(result.differingPixels) <= tolerance.failingFraction * double(total)) {
            result.passed = true;
            return result;
        }
        problem = QStringLiteral("%1 of %2 pixels differ by more than %3")
                      .arg(result.differingPixels)
                      .arg(total)
                      .arg(tolerance.channelTolerance);
    }
    const QString base = QDir(failureDir).filePath(name);
    QDir().mkpath(QFileInfo(base).path());
    QStringList written;
    const QString actualPath = base + QStringLiteral(".actual.png");
    if (actual.save(actualPath)) written << actualPath;
    if (!expected.isNull()) {
        const QString expectedPath = base + QStringLiteral(".expected.png");
        if (expected.save(expectedPath)) written << expectedPath;
        if (expected.size() == actual.size()) {
            const QString diffPath = base + QStringLiteral(".diff.png");
            if (diffImage(actual, expected, tolerance.channelTolerance).save(diffPath)) written << diffPath;
        }
    }
    result.message =
        QStringLiteral("%1: %2; wrote %3").arg(name, problem, written.join(QStringLiteral(", ")));
    return result;
}

}  // namespace vexo::testing
