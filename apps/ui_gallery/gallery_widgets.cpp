#include "apps/ui_gallery/gallery_widgets.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>

namespace vexo::gallery {

TextLine::TextLine(QString text, VexoTextStyle style, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TextLine::sizeHint() const {
    const QFontMetrics metrics(style_.font());
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
}

void TextLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(style_.font());
    painter.setPen(style_.color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

ColorChip::ColorChip(QColor color, const VexoThemeData &theme, QWidget *parent)
    : QWidget(parent), color_(std::move(color)), theme_(theme) {
    setFixedSize(theme.controlSizes().large, theme.controlSizes().large);
}

void ColorChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.colorScheme().border);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), color_);
}

QWidget *swatchTile(const QString &name, const QColor &color, const VexoThemeData &theme, int width) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("vexo-gallery-swatch-") + name);
    tile->setFixedWidth(width);
    auto *layout = new QGridLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(theme.spacing().xs);
    layout->setVerticalSpacing(0);
    auto *chip = new ColorChip(color, theme);
    chip->setObjectName(QStringLiteral("vexo-gallery-chip-") + name);
    layout->addWidget(chip, 0, 0, 2, 1);
    layout->addWidget(new TextLine(name, text.body), 0, 1);
    const QString argb = QStringLiteral("0x%1")
                             .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                             .toUpper()
                             .replace(QLatin1String("0X"), QLatin1String("0x"));
    layout->addWidget(new TextLine(argb, vexoMonospaceTextStyle(text.caption)), 1, 1);
    layout->setColumnStretch(1, 1);
    return tile;
}

}  // namespace vexo::gallery
