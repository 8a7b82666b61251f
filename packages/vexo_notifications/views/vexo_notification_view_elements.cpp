#include "vexo_notifications/views/vexo_notification_view_elements.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::notification_views {
namespace {

// The message's text laid out in lines of `width`, the first one indented past the marker.
struct MessageLines {
    std::unique_ptr<QTextLayout> layout;
    int shownLines = 0;
    bool cut = false;
    int height = 0;
    int indent = 0;
};

QList<QTextLayout::FormatRange> accentFormats(const VexoNotification &notification, const QFont &font) {
    QList<QTextLayout::FormatRange> formats;
    if (const auto spans = notificationMessageSpans(notification)) {
        QTextCharFormat accent;
        QFont bold = font;
        bold.setWeight(QFont::DemiBold);
        accent.setFont(bold);
        accent.setForeground(argbColor(notification.messageAccent()->color));
        formats.append(
            {static_cast<int>(spans->before.size()), static_cast<int>(spans->accent.size()), accent});
    }
    return formats;
}

int markerIndent(const VexoNotification &notification) {
    const auto &style = viewStyle();
    if (notificationMessageSpans(notification) || !notification.messageMarkerColor()) return 0;
    return style.markerSize + style.markerGap;
}

QFont messageFont(const VexoThemeData &theme) {
    return textStyle(theme, viewStyle().messageSize).font();
}

MessageLines layoutMessage(const VexoNotification &notification, int width, const VexoThemeData &theme) {
    const int maxLines = viewStyle().messageLines;
    MessageLines result;
    const QFont font = messageFont(theme);
    result.indent = markerIndent(notification);
    result.layout = std::make_unique<QTextLayout>(notification.message(), font);
    result.layout->setFormats(accentFormats(notification, font));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    result.layout->beginLayout();
    qreal y = 0;
    int lines = 0;
    while (lines <= maxLines) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid()) break;
        const int indent = lines == 0 ? result.indent : 0;
        line.setLineWidth(std::max(1, width - indent));
        line.setPosition(QPointF(indent, y));
        if (lines < maxLines) y += line.height();
        ++lines;
    }
    result.layout->endLayout();
    result.cut = lines > maxLines;
    result.shownLines = std::min(lines, maxLines);
    result.height = lines == 0 ? QFontMetrics(font).height() : static_cast<int>(std::ceil(y));
    return result;
}

int wrappedTextHeight(const QString &text, const QFont &font, int width) {
    qreal height = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            height += line.height();
        }
        layout.endLayout();
    }
    return static_cast<int>(std::ceil(height));
}

QFont detailsFont(const VexoNotification &notification, const VexoThemeData &theme) {
    const auto &style = viewStyle();
    if (notificationDetailsAreTechnical(notification.severity())) {
        return vexoMonospaceTextStyle(textStyle(theme, style.technicalDetailsSize)).font();
    }
    return textStyle(theme, style.callDetailsSize).font();
}

int linkHeight() {
    return viewStyle().linkHeight;
}

}  // namespace

const VexoNotificationViewStyle &viewStyle() {
    static const VexoNotificationViewStyle style;
    return style;
}

QColor severityColor(const VexoColorScheme &scheme, VexoNotificationSeverity severity) {
    switch (severity) {
        case VexoNotificationSeverity::success:
            return scheme.success;
        case VexoNotificationSeverity::information:
            return scheme.info;
        case VexoNotificationSeverity::warning:
            return scheme.warning;
        case VexoNotificationSeverity::error:
            return scheme.danger;
    }
    return scheme.info;
}

char16_t severityGlyph(VexoNotificationSeverity severity) {
    switch (severity) {
        case VexoNotificationSeverity::success:
            return VexoIcon::checkMark;
        case VexoNotificationSeverity::information:
            return VexoIcon::info;
        case VexoNotificationSeverity::warning:
            return VexoIcon::warning;
        case VexoNotificationSeverity::error:
            return VexoIcon::errorBadge;
    }
    return VexoIcon::info;
}

VexoTextStyle textStyle(const VexoThemeData &theme, int pixelSize, QFont::Weight weight,
                        std::optional<QColor> color) {
    VexoTextStyle style = theme.toolkitTheme().typography().body;
    style.pixelSize = pixelSize;
    style.weight = weight;
    if (color) style.color = *color;
    return style;
}

QColor argbColor(quint32 argb) {
    QColor color;
    color.setRgba(argb);
    return color;
}

// ----- ScrollBox

namespace {

class ScrollThumb : public QWidget {
public:
    explicit ScrollThumb(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const qreal radius = width() / 2.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VexoTheme::of(this).colorScheme().borderStrong);
        painter.drawRoundedRect(rect(), radius, radius);
    }
};

}  // namespace

ScrollBox::ScrollBox(QWidget *parent) : QWidget(parent), thumb_(new ScrollThumb(this)) {
    thumb_->hide();
}

void ScrollBox::setContent(QWidget *content) {
    content_ = content;
    content_->setParent(this);
    content_->show();
    thumb_->raise();
    place();
}

void ScrollBox::setContentHeight(int height) {
    contentHeight_ = height;
    place();
}

int ScrollBox::maximumOffset() const {
    return std::max(0, contentHeight_ - height());
}

void ScrollBox::scrollTo(int offset) {
    offset_ = std::clamp(offset, 0, maximumOffset());
    place();
}

void ScrollBox::wheelEvent(QWheelEvent *event) {
    if (maximumOffset() == 0) {
        event->ignore();
        return;
    }
    // A notch of 120 moves three lines of about 20 pixels, as the toolkit's own lists do.
    scrollTo(offset_ - event->angleDelta().y() / 2);
    event->accept();
}

void ScrollBox::resizeEvent(QResizeEvent *) {
    scrollTo(offset_);
}

void ScrollBox::place() {
    offset_ = std::clamp(offset_, 0, maximumOffset());
    if (content_) content_->setGeometry(0, -offset_, width(), std::max(contentHeight_, height()));
    const bool overflows = maximumOffset() > 0;
    thumb_->setVisible(overflows);
    if (!overflows) return;
    const auto &style = viewStyle();
    const int length = std::max(style.linkHeight, height() * height() / std::max(1, contentHeight_));
    const int top = (height() - length) * offset_ / std::max(1, maximumOffset());
    thumb_->setGeometry(width() - style.scrollThumb, top, style.scrollThumb, length);
}

// ----- TextLine

TextLine::TextLine(QString text, Style style, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString &text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

int TextLine::lineHeight() const {
    return QFontMetrics(style_(VexoTheme::of(this)).font()).height();
}

QSize TextLine::sizeHint() const {
    const QFontMetrics metrics(style_(VexoTheme::of(this)).font());
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize TextLine::minimumSizeHint() const {
    return {0, lineHeight()};
}

void TextLine::paintEvent(QPaintEvent *) {
    const VexoTextStyle style = style_(VexoTheme::of(this));
    QPainter painter(this);
    painter.setFont(style.font());
    painter.setPen(style.color);
    const QString shown = painter.fontMetrics().elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// ----- NotificationMessage

NotificationMessage::NotificationMessage(const VexoNotification &notification, QWidget *parent)
    : QWidget(parent), notification_(notification) {
    setAccessibleName(notification_.message());
}

void NotificationMessage::setNotification(const VexoNotification &notification) {
    if (notification == notification_) return;
    notification_ = notification;
    setAccessibleName(notification_.message());
    update();
}

int NotificationMessage::heightFor(const VexoNotification &notification, int width,
                                   const VexoThemeData &theme) {
    return layoutMessage(notification, width, theme).height;
}

void NotificationMessage::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = VexoTheme::of(this);
    const MessageLines lines = layoutMessage(notification_, width(), theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(theme.colorScheme().textPrimary);
    if (lines.indent > 0 && lines.shownLines > 0) {
        const QTextLine first = lines.layout->lineAt(0);
        const qreal size = viewStyle().markerSize;
        painter.setBrush(argbColor(*notification_.messageMarkerColor()));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, first.y() + (first.height() - size) / 2, size, size));
        painter.setPen(theme.colorScheme().textPrimary);
    }
    const int full = lines.cut ? lines.shownLines - 1 : lines.shownLines;
    for (int i = 0; i < full; ++i) lines.layout->lineAt(i).draw(&painter, QPointF());
    if (!lines.cut) return;
    // The last shown line takes the rest of the message, cut to fit with an ellipsis; the accent
    // keeps its look where it falls inside.
    const QTextLine last = lines.layout->lineAt(lines.shownLines - 1);
    const QFont font = messageFont(theme);
    const QFontMetrics metrics(font);
    const int start = last.textStart();
    const int indent = lines.shownLines == 1 ? lines.indent : 0;
    const QString rest = notification_.message().mid(start).simplified();
    const QString cut = metrics.elidedText(rest, Qt::ElideRight, width() - indent);
    QTextLayout tail(cut, font);
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : accentFormats(notification_, font)) {
        const int from = std::max(0, range.start - start);
        const int to = std::min(static_cast<int>(cut.size()), range.start + range.length - start);
        if (to <= from) continue;
        range.start = from;
        range.length = to - from;
        formats.append(range);
    }
    tail.setFormats(formats);
    tail.beginLayout();
    QTextLine line = tail.createLine();
    line.setNumColumns(static_cast<int>(cut.size()));
    line.setPosition(QPointF(indent, last.y()));
    tail.endLayout();
    painter.save();
    painter.setClipRect(QRectF(0, last.y(), width(), last.height()));
    line.draw(&painter, QPointF());
    painter.restore();
}

// ----- LinkButton

LinkButton::LinkButton(Props props, QWidget *parent) : QAbstractButton(parent), props_(std::move(props)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(props_.text);
    connect(this, &QAbstractButton::clicked, this, [this] {
        const auto onPressed = props_.onPressed;
        invokeCallback(onPressed);
    });
}

void LinkButton::setProps(Props props) {
    const bool resized = props.text != props_.text || props.glyph != props_.glyph;
    props_ = std::move(props);
    setAccessibleName(props_.text);
    if (resized) updateGeometry();
    update();
}

QSize LinkButton::sizeHint() const {
    const auto &style = viewStyle();
    const QFontMetrics metrics(textStyle(VexoTheme::of(this), style.linkSize, QFont::DemiBold).font());
    int width = metrics.horizontalAdvance(props_.text) + 1;
    if (props_.glyph != 0) width += style.linkGap + style.chevronSize;
    return {width, linkHeight()};
}

bool LinkButton::event(QEvent *event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        hovered_ = event->type() == QEvent::Enter;
        update();
    }
    return QAbstractButton::event(event);
}

void LinkButton::paintEvent(QPaintEvent *) {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    QPainter painter(this);
    QFont font = textStyle(theme, style.linkSize, QFont::DemiBold).font();
    font.setUnderline(hovered_);
    painter.setFont(font);
    const QColor color = severityColor(theme.colorScheme(), props_.severity);
    painter.setPen(color);
    const int textWidth = QFontMetrics(font).horizontalAdvance(props_.text) + 1;
    const int glyphSpace = props_.glyph != 0 ? style.linkGap + style.chevronSize : 0;
    const int textX = props_.glyphAfter ? 0 : glyphSpace;
    painter.drawText(QRect(textX, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, props_.text);
    if (props_.glyph == 0) return;
    const int glyphX = props_.glyphAfter ? textWidth + style.linkGap : 0;
    VexoIcon::paint(
        painter, QRectF(glyphX, (height() - style.chevronSize) / 2.0, style.chevronSize, style.chevronSize),
        props_.glyph, style.chevronSize, color);
}

LinkButton::Props detailsToggleProps(bool expanded, VexoNotificationSeverity severity,
                                     std::function<void()> onPressed) {
    return {.text = expanded ? QStringLiteral("Скрыть") : QStringLiteral("Подробнее"),
            .glyph = expanded ? VexoIcon::chevronUp : VexoIcon::chevronDown,
            .glyphAfter = true,
            .severity = severity,
            .onPressed = std::move(onPressed)};
}

// ----- InlineDetails

InlineDetails::InlineDetails(const VexoNotification &notification, const QString &copyKey, QWidget *parent)
    : QWidget(parent), notification_(notification) {
    scroll_ = new ScrollBox(this);
    label_ = new QLabel;
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label_->setAutoFillBackground(false);
    scroll_->setContent(label_);
    copy_ = new LinkButton({}, this);
    copy_->setObjectName(copyKey);
    applyTheme();
}

void InlineDetails::setNotification(const VexoNotification &notification) {
    if (notification == notification_) return;
    notification_ = notification;
    applyTheme();
}

QString InlineDetails::text() const {
    return notificationDetailsText(notification_);
}

int InlineDetails::heightFor(const VexoNotification &notification, int width, const VexoThemeData &theme) {
    const auto &style = viewStyle();
    const int textWidth = width - 2 * style.detailsPadding;
    const int box =
        std::min(style.detailsMaximumHeight, wrappedTextHeight(notificationDetailsText(notification),
                                                               detailsFont(notification, theme), textWidth) +
                                                 2 * style.detailsPadding);
    return box + style.lineGap + linkHeight();
}

bool InlineDetails::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void InlineDetails::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &scheme = theme.colorScheme();
    label_->setFont(detailsFont(notification_, theme));
    label_->setText(text());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, scheme.textPrimary);
    palette.setColor(QPalette::Text, scheme.textPrimary);
    palette.setColor(QPalette::Window, scheme.surfaceSunken);
    palette.setColor(QPalette::Base, scheme.surfaceSunken);
    palette.setColor(QPalette::Highlight, scheme.accentSoft);
    palette.setColor(QPalette::HighlightedText, scheme.textPrimary);
    label_->setPalette(palette);
    const QString text = this->text();
    copy_->setProps({.text = QStringLiteral("Скопировать"),
                     .glyph = VexoIcon::copy,
                     .severity = notification_.severity(),
                     .onPressed = [text] { QGuiApplication::clipboard()->setText(text); }});
    resizeEvent(nullptr);
    update();
}

void InlineDetails::resizeEvent(QResizeEvent *) {
    const auto &style = viewStyle();
    const int box = std::max(0, height() - style.lineGap - linkHeight());
    scroll_->setGeometry(style.detailsPadding, style.detailsPadding,
                         std::max(0, width() - 2 * style.detailsPadding),
                         std::max(0, box - 2 * style.detailsPadding));
    const QSize copy = copy_->sizeHint();
    copy_->setGeometry(width() - copy.width(), box + style.lineGap, copy.width(), linkHeight());
}

void InlineDetails::paintEvent(QPaintEvent *) {
    const auto &style = viewStyle();
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int box = std::max(0, height() - style.lineGap - linkHeight());
    painter.setPen(scheme.border);
    painter.setBrush(scheme.surfaceSunken);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, box - 1), style.detailsRadius, style.detailsRadius);
}

// ----- SeverityGlyph

SeverityGlyph::SeverityGlyph(VexoNotificationSeverity severity, int size, QWidget *parent)
    : QWidget(parent), severity_(severity), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SeverityGlyph::setSeverity(VexoNotificationSeverity severity) {
    if (severity == severity_) return;
    severity_ = severity;
    update();
}

QSize SeverityGlyph::sizeHint() const {
    return {size_, size_};
}

void SeverityGlyph::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    VexoIcon::paint(painter, rect(), severityGlyph(severity_), size_,
                    severityColor(VexoTheme::of(this).colorScheme(), severity_));
}

}  // namespace vexo::notification_views
