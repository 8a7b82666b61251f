#include "vexo_ui/foundation/vexo_shadow_effect.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// The cache keeps the few sizes a widget takes while it is resized or animated.
// Flyouts, toasts, windows and panels: a few sizes each, kept across widgets.
constexpr std::size_t maxCachedShadows = 32;

struct CachedShadow {
    QSize size;
    qreal cornerRadius;
    VexoShadowList layers;
    QImage image;
};

// A blur radius as a Gaussian's standard deviation, the usual conversion of blur radii in shadow
// specifications.
double sigmaOf(double blurRadius) {
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// One pass of a box blur of width 2 * radius + 1 along rows (or columns), zero outside the image.
void boxPass(std::vector<float> &values, int width, int height, int radius, bool rows) {
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int step = rows ? 1 : width;
    std::vector<float> line(length);
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float *start = values.data() + (rows ? l * width : l);
        for (int i = 0; i < length; ++i) line[i] = start[i * step];
        float sum = 0;
        for (int i = 0; i <= std::min(radius, length - 1); ++i) sum += line[i];
        for (int i = 0; i < length; ++i) {
            start[i * step] = sum * scale;
            const int enter = i + radius + 1;
            const int leave = i - radius;
            if (enter < length) sum += line[enter];
            if (leave >= 0) sum -= line[leave];
        }
    }
}

// Three box blurs whose widths approximate a Gaussian of `sigma`.
void gaussianBlur(std::vector<float> &values, int width, int height, double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = std::round(
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4));
    for (int pass = 0; pass < passes; ++pass) {
        const int size = pass < m ? lower : upper;
        const int radius = (size - 1) / 2;
        if (radius <= 0) continue;
        boxPass(values, width, height, radius, true);
        boxPass(values, width, height, radius, false);
    }
}

}  // namespace

VexoShadowEffect::VexoShadowEffect(QObject *parent) : QGraphicsEffect(parent) {}

void VexoShadowEffect::setShadow(VexoShadowList layers, qreal cornerRadius) {
    if (layers == layers_ && cornerRadius == cornerRadius_) return;
    layers_ = std::move(layers);
    cornerRadius_ = cornerRadius;
    updateBoundingRect();
    update();
}

void VexoShadowEffect::setClipsSource(bool clips) {
    if (clips == clipsSource_) return;
    clipsSource_ = clips;
    update();
}

int VexoShadowEffect::margin(const VexoShadowList &layers) {
    double extent = 0;
    for (const VexoShadow &layer : layers) {
        // A Gaussian is invisible beyond three deviations.
        const double reach = layer.spreadRadius + 3 * sigmaOf(layer.blurRadius) +
                             std::max(std::abs(layer.offset.x()), std::abs(layer.offset.y()));
        extent = std::max(extent, reach);
    }
    return int(std::ceil(extent));
}

QRectF VexoShadowEffect::boundingRectFor(const QRectF &rect) const {
    const int m = margin(layers_);
    return rect.adjusted(-m, -m, m, m);
}

QImage VexoShadowEffect::render(const QSize &size, qreal cornerRadius, const VexoShadowList &layers) {
    const int m = margin(layers);
    const QSize full = size + QSize(2 * m, 2 * m);
    QImage result(full, QImage::Format_ARGB32_Premultiplied);
    result.fill(0);  // premultiplied zero: transparent
    if (size.isEmpty()) return result;
    QPainter composite(&result);
    for (const VexoShadow &layer : layers) {
        QImage mask(full, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter shape(&mask);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.setPen(Qt::NoPen);
            // Only the alpha of the mask counts; the layer's colour is applied below.
            shape.setBrush(QBrush(Qt::SolidPattern));
            const qreal spread = layer.spreadRadius;
            const QRectF rect =
                QRectF(QPointF(m, m) + layer.offset, QSizeF(size)).adjusted(-spread, -spread, spread, spread);
            const qreal radius = cornerRadius > 0 ? std::max<qreal>(0, cornerRadius + spread) : 0;
            shape.drawRoundedRect(rect, radius, radius);
        }
        const double sigma = sigmaOf(layer.blurRadius);
        if (sigma > 0) {
            std::vector<float> values(std::size_t(full.width()) * full.height());
            for (int y = 0; y < full.height(); ++y) {
                const uchar *line = mask.constScanLine(y);
                for (int x = 0; x < full.width(); ++x) values[std::size_t(y) * full.width() + x] = line[x];
            }
            gaussianBlur(values, full.width(), full.height(), sigma);
            for (int y = 0; y < full.height(); ++y) {
                uchar *line = mask.scanLine(y);
                for (int x = 0; x < full.width(); ++x) {
                    line[x] =
                        uchar(std::clamp(std::lround(values[std::size_t(y) * full.width() + x]), 0L, 255L));
                }
            }
        }
        QImage tinted(full, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(layer.color);
        {
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            tint.drawImage(0, 0, mask);
        }
        composite.drawImage(0, 0, tinted);
    }
    return result;
}

QSize VexoShadowEffect::compactSize(const QSize &size, qreal cornerRadius, const VexoShadowList &layers) {
    // A column (or row) this far from the rectangle's edges is past its rounded corner, the spread,
    // the offset and the blur's reach (the three box passes reach a little past three deviations,
    // which the margin counts, hence twice the margin).
    const int band = int(std::ceil(std::max<qreal>(0, cornerRadius))) + 2 * margin(layers) + 4;
    const int most = 2 * band + 1;
    return {std::min(size.width(), most), std::min(size.height(), most)};
}

QImage VexoShadowEffect::cached(const QSize &size, qreal cornerRadius, const VexoShadowList &layers) {
    // Effects paint on the GUI thread only; the most recently used entry is last.
    static std::vector<CachedShadow> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->size == size && it->cornerRadius == cornerRadius && it->layers == layers) {
            std::rotate(it, it + 1, cache.end());
            return cache.back().image;
        }
    }
    if (cache.size() >= maxCachedShadows) cache.erase(cache.begin());
    cache.push_back({size, cornerRadius, layers, render(size, cornerRadius, layers)});
    return cache.back().image;
}

void VexoShadowEffect::paint(QPainter &painter, const QPointF &topLeft, const QSize &size, qreal cornerRadius,
                             const VexoShadowList &layers, qreal ratio) {
    const QSize compact = compactSize(size, cornerRadius, layers);
    const QImage shadow = cached(compact, cornerRadius, layers);
    const int m = margin(layers);
    // Per axis: the compact image's first and last halves unscaled, and its middle pixel stretched
    // over what the full size has more; an axis kept whole is one piece. Each piece ends on a whole
    // device pixel where the next begins, so a fractional scale leaves no seam between them.
    struct Piece {
        int source;
        int sourceLength;
        int from;  // logical pixels from the image's start
        int to;
    };
    const auto pieces = [&](int full, int kept) {
        const int length = kept + 2 * m;
        if (kept == full) return std::vector<Piece>{{0, length, 0, length}};
        const int half = length / 2;
        const int stretched = full - kept + 1;
        return std::vector<Piece>{{0, half, 0, half},
                                  {half, 1, half, half + stretched},
                                  {half + 1, length - half - 1, half + stretched, full + 2 * m}};
    };
    const auto device = [&](qreal origin, int logical) { return std::round(origin + logical * ratio); };
    for (const Piece &row : pieces(size.height(), compact.height())) {
        const qreal top = device(topLeft.y(), row.from);
        const qreal bottom = device(topLeft.y(), row.to);
        for (const Piece &column : pieces(size.width(), compact.width())) {
            const qreal left = device(topLeft.x(), column.from);
            const qreal right = device(topLeft.x(), column.to);
            painter.drawImage(QRectF(left, top, right - left, bottom - top), shadow,
                              QRect(column.source, row.source, column.sourceLength, row.sourceLength));
        }
    }
}

void VexoShadowEffect::draw(QPainter *painter) {
    if (layers_.empty() && !clipsSource_) {
        drawSource(painter);
        return;
    }
    // In device coordinates, as Qt's own shadow effect works: the logical path offsets a child's
    // source twice when its parent is rendered into an image.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    const qreal ratio = source.devicePixelRatio();
    const QSize logical = (QSizeF(source.size()) / ratio).toSize();
    const int m = margin(layers_);
    const QTransform saved = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    paint(*painter, QPointF(offset) - QPointF(m, m) * ratio, logical, cornerRadius_, layers_, ratio);
    if (clipsSource_) {
        // DestinationIn changes only what is drawn over, so the shape goes in as a whole mask.
        QImage mask(source.size(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter shape(&mask);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.setPen(Qt::NoPen);
            shape.setBrush(QBrush(Qt::SolidPattern));  // only its alpha counts
            const qreal radius = cornerRadius_ * ratio;
            shape.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(mask.size())), radius, radius);
        }
        QImage clipped = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter cut(&clipped);
            cut.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            cut.drawImage(0, 0, mask);
        }
        painter->drawImage(offset, clipped);
    } else {
        painter->drawPixmap(offset, source);
    }
    painter->setWorldTransform(saved);
}

}  // namespace vexo
