#include "vexo_ui/controls/vexo_info_bar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// A wrapping label asks for a compromise width; the bar wants the width of its text on one line.
int naturalWidth(const QWidget *part) {
    if (const auto *label = qobject_cast<const QLabel *>(part)) {
        return static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
    }
    return part->sizeHint().width();
}

}  // namespace

VexoInfoBar::VexoInfoBar(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    titleLabel_ = new QLabel(this);
    contentLabel_ = new QLabel(this);
    for (QLabel *label : {titleLabel_, contentLabel_}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    close_ = new VexoCloseButton({}, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyProps(nullptr);
}

void VexoInfoBar::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoInfoBar::applyProps(const Props *previous) {
    setObjectName(props_.key);
    titleLabel_->setText(props_.title);
    contentLabel_->setText(props_.content);
    titleLabel_->setVisible(props_.titleWidget == nullptr);
    contentLabel_->setVisible(props_.contentWidget == nullptr);
    for (QWidget *part : {props_.titleWidget, props_.contentWidget}) {
        if (part == nullptr) continue;
        part->setParent(this);
        part->show();
    }
    if (previous != nullptr) {
        for (QWidget *old : {previous->titleWidget, previous->contentWidget}) {
            if (old != nullptr && old != props_.titleWidget && old != props_.contentWidget)
                old->deleteLater();
        }
    }
    close_->setProps({.onPressed = props_.onClose ? std::function<void()>([this] {
                          const auto onClose = props_.onClose;
                          invokeCallback(onClose);
                      })
                                                  : std::function<void()>(),
                      .tooltip = QStringLiteral("Закрыть")});
    close_->raise();
    applyTheme();
    updateGeometry();
    place();
    update();
}

void VexoInfoBar::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    const auto style = [&](QLabel *label, const VexoTextStyle &textStyle) {
        label->setFont(textStyle.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme().textPrimary);
        label->setPalette(palette);
    };
    style(titleLabel_, text.bodyStrong);
    style(contentLabel_, text.body);
}

QWidget *VexoInfoBar::titlePart() const {
    return props_.titleWidget != nullptr ? props_.titleWidget : titleLabel_;
}

QWidget *VexoInfoBar::contentPart() const {
    return props_.contentWidget != nullptr ? props_.contentWidget : contentLabel_;
}

// Glyph, title and content side by side, the title as wide as it needs up to half of what is left,
// the content wrapping in the rest.
VexoInfoBar::Parts VexoInfoBar::layoutFor(int width) const {
    const int left = style_.padding;
    const int right = width - style_.padding - style_.endPadding;
    const int textLeft = left + style_.iconSize + style_.gap;
    const int room = std::max(0, right - textLeft);
    QWidget *title = titlePart();
    QWidget *content = contentPart();
    const int titleWidth = std::min(naturalWidth(title), room / 2);
    const int titleHeight =
        title->hasHeightForWidth() ? title->heightForWidth(titleWidth) : title->sizeHint().height();
    const int contentLeft = textLeft + titleWidth + style_.gap;
    const int contentWidth = std::max(0, right - contentLeft);
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(contentWidth) : content->sizeHint().height();
    const int textHeight = std::max({titleHeight, contentHeight, style_.iconSize});
    const int top = style_.padding;
    Parts parts;
    parts.glyph = QRect(left, top + (title->fontMetrics().height() - style_.iconSize) / 2, style_.iconSize,
                        style_.iconSize);
    parts.title = QRect(textLeft, top, titleWidth, titleHeight);
    parts.content = QRect(contentLeft, top, contentWidth, contentHeight);
    // The close button must fit beside the text, whatever its height.
    parts.height = std::max(textHeight + 2 * style_.padding, close_->height() + 2 * style_.closeInset);
    return parts;
}

int VexoInfoBar::heightForWidth(int width) const {
    return layoutFor(width).height;
}

QSize VexoInfoBar::sizeHint() const {
    const int width = style_.padding * 2 + style_.endPadding + style_.iconSize + 2 * style_.gap +
                      naturalWidth(titlePart()) + naturalWidth(contentPart());
    return {width, heightForWidth(width)};
}

QSize VexoInfoBar::minimumSizeHint() const {
    const int width = style_.padding * 2 + style_.endPadding + style_.iconSize + style_.gap;
    return {width, close_->height() + 2 * style_.closeInset};
}

void VexoInfoBar::place() {
    const Parts parts = layoutFor(width());
    titlePart()->setGeometry(parts.title);
    contentPart()->setGeometry(parts.content);
    close_->move(width() - style_.closeInset - close_->width(), style_.closeInset);
}

void VexoInfoBar::resizeEvent(QResizeEvent *) {
    place();
}

bool VexoInfoBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QWidget::event(event);
}

QColor VexoInfoBar::fillColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    switch (props_.severity) {
        case VexoInfoBarSeverity::information:
            return colors.infoSoft;
        case VexoInfoBarSeverity::warning:
            return colors.warningSoft;
        case VexoInfoBarSeverity::error:
            return colors.dangerSoft;
        case VexoInfoBarSeverity::success:
            return colors.successSoft;
    }
    return colors.infoSoft;
}

QColor VexoInfoBar::glyphColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    switch (props_.severity) {
        case VexoInfoBarSeverity::information:
            return colors.info;
        case VexoInfoBarSeverity::warning:
            return colors.warning;
        case VexoInfoBarSeverity::error:
            return colors.danger;
        case VexoInfoBarSeverity::success:
            return colors.success;
    }
    return colors.info;
}

void VexoInfoBar::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.borderWidth / 2.0;
    painter.setPen(QPen(theme.colorScheme().border, style_.borderWidth));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style_.radius, style_.radius);

    // The severity glyph: a disc in the severity's colour with its mark cut out in onAccent.
    const QRectF disc = layoutFor(width()).glyph;
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyphColor());
    painter.drawEllipse(disc);
    const QPointF c = disc.center();
    const qreal u = disc.width() / 16.0;  // the mark is drawn on a 16-unit grid
    QPen mark(theme.colorScheme().onAccent, style_.markStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    switch (props_.severity) {
        case VexoInfoBarSeverity::information:
            painter.drawLine(QPointF(c.x(), c.y() - u), QPointF(c.x(), c.y() + 4 * u));
            painter.drawPoint(QPointF(c.x(), c.y() - 4 * u));
            break;
        case VexoInfoBarSeverity::warning:
            painter.drawLine(QPointF(c.x(), c.y() - 4 * u), QPointF(c.x(), c.y() + u));
            painter.drawPoint(QPointF(c.x(), c.y() + 4 * u));
            break;
        case VexoInfoBarSeverity::error:
            painter.drawLine(QPointF(c.x() - 3 * u, c.y() - 3 * u), QPointF(c.x() + 3 * u, c.y() + 3 * u));
            painter.drawLine(QPointF(c.x() + 3 * u, c.y() - 3 * u), QPointF(c.x() - 3 * u, c.y() + 3 * u));
            break;
        case VexoInfoBarSeverity::success: {
            const QPointF tick[] = {
                {c.x() - 3.5 * u, c.y()}, {c.x() - u, c.y() + 2.5 * u}, {c.x() + 3.5 * u, c.y() - 2.5 * u}};
            painter.drawPolyline(tick, 3);
            break;
        }
    }
}

}  // namespace vexo
