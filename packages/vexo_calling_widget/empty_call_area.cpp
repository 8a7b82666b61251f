#include "vexo_calling_widget/empty_call_area.h"

#include <QLabel>
#include <QPainter>

#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

EmptyCallAreaLayout emptyCallAreaLayout(std::optional<int> height, const VexoEmptyCallAreaStyle &style) {
    if (!height) return EmptyCallAreaLayout::large;
    if (*height < style.iconOnlyBelow) return EmptyCallAreaLayout::iconOnly;
    if (*height < style.compactBelow) return EmptyCallAreaLayout::compact;
    return EmptyCallAreaLayout::large;
}

EmptyCallIcon::EmptyCallIcon(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vexo-calling-empty-icon"));
    setLayoutKind(EmptyCallAreaLayout::large);
}

void EmptyCallIcon::setLayoutKind(EmptyCallAreaLayout layout) {
    layout_ = layout;
    switch (layout_) {
        case EmptyCallAreaLayout::iconOnly:
            setFixedSize(style_.bareIconSize, style_.bareIconSize);
            break;
        case EmptyCallAreaLayout::compact:
            setFixedSize(style_.compactCircle, style_.compactCircle);
            break;
        case EmptyCallAreaLayout::large:
            setFixedSize(style_.largeCircle, style_.largeCircle);
            break;
    }
    update();
}

void EmptyCallIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    int iconSize = style_.bareIconSize;
    if (layout_ != EmptyCallAreaLayout::iconOnly) {
        iconSize = layout_ == EmptyCallAreaLayout::compact ? style_.compactIconSize : style_.largeIconSize;
        const double half = style_.borderWidth / 2.0;
        painter.setPen(QPen(scheme.border, style_.borderWidth));
        painter.setBrush(scheme.surfaceSunken);
        painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
    }
    VexoIcon::paint(painter, QRectF(rect()), VexoIcon::emptyCalls, iconSize, scheme.textMuted);
}

EmptyCallArea::EmptyCallArea(QWidget *parent) : QWidget(parent) {
    icon_ = new EmptyCallIcon(this);
    title_ = new QLabel(QStringLiteral("Нет активных вызовов"), this);
    title_->setObjectName(QStringLiteral("vexo-calling-empty-title"));
    title_->setAlignment(Qt::AlignHCenter);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("vexo-calling-empty-hint"));
    hint_->setTextFormat(Qt::RichText);
    hint_->setAlignment(Qt::AlignHCenter);
    applyTheme();
}

void EmptyCallArea::applyTheme() {
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    QFont titleFont = font();
    titleFont.setPixelSize(style_.titleSize);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, scheme.textSecondary);
    title_->setPalette(titlePalette);
    QFont hintFont = font();
    hintFont.setPixelSize(style_.hintSize);
    hint_->setFont(hintFont);
    // QLabel has no line height of its own; the hint's two lines are set as rich text with a
    // proportional line height.
    hint_->setText(QStringLiteral("<div style=\"line-height:%1%; color:%2\">Выберите номер из справочника<br>"
                                  "или наберите ниже</div>")
                       .arg(static_cast<int>(style_.hintLineHeight * 100))
                       .arg(scheme.textMuted.name(QColor::HexArgb)));
    arrange();
}

QSize EmptyCallArea::sizeHint() const {
    return {title_->sizeHint().width(), style_.compactBelow};
}

bool EmptyCallArea::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void EmptyCallArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void EmptyCallArea::arrange() {
    layout_ = emptyCallAreaLayout(height(), style_);
    icon_->setLayoutKind(layout_);
    title_->setVisible(layout_ != EmptyCallAreaLayout::iconOnly);
    hint_->setVisible(layout_ == EmptyCallAreaLayout::large);
    struct Part {
        QWidget *widget;
        int gapBefore;
    };
    std::vector<Part> parts{{icon_, 0}};
    if (layout_ == EmptyCallAreaLayout::compact) parts.push_back({title_, style_.compactGap});
    if (layout_ == EmptyCallAreaLayout::large) {
        parts.push_back({title_, style_.largeGap});
        parts.push_back({hint_, style_.hintGap});
    }
    int total = 0;
    for (const Part &part : parts) total += part.gapBefore + part.widget->sizeHint().height();
    int y = (height() - total) / 2;
    for (const Part &part : parts) {
        y += part.gapBefore;
        const QSize size(std::min(width(), part.widget->sizeHint().width()),
                         part.widget->sizeHint().height());
        part.widget->setGeometry((width() - size.width()) / 2, y, size.width(), size.height());
        y += size.height();
    }
}

}  // namespace vexo
