#include "vexo_ui/table/vexo_data_table_text_cell.h"

#include <QCache>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>
#include <memory>

#include "vexo_ui/foundation/vexo_toolkit_theme.h"

namespace vexo {

namespace detail {

QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) return {};
    const QFontMetrics metrics(font);
    // The common case of a table: the text fits on one line.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {text};
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() + 1 == maxLines) {
            const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList wordLines(const QString &text, const QFont &font, int width, int maxLines) {
    if (text.isEmpty() || width <= 0 || maxLines <= 0) return {};
    const QFontMetrics metrics(font);
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {text};
    const QString ellipsis = QStringLiteral("…");
    const auto fits = [&](const QString &line) { return metrics.horizontalAdvance(line) <= width; };
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList lines;
    qsizetype next = 0;
    while (next < words.size() && lines.size() < maxLines) {
        QString line = words[next];
        qsizetype end = next + 1;
        if (!fits(line)) {
            lines << metrics.elidedText(line, Qt::ElideRight, width);
            next = end;
            continue;
        }
        while (end < words.size() && fits(line + QLatin1Char(' ') + words[end]))
            line += QLatin1Char(' ') + words[end++];
        if (lines.size() + 1 == maxLines && end < words.size()) {
            // More is left than the lines hold: the ellipsis follows the last whole word it fits after.
            while (end > next + 1 && !fits(line + ellipsis)) {
                line.truncate(line.lastIndexOf(QLatin1Char(' ')));
                --end;
            }
            while (!line.isEmpty() && !fits(line + ellipsis)) line.chop(1);
            line += ellipsis;
        }
        lines << line;
        next = end;
    }
    return lines;
}

}  // namespace detail

VexoDataTableTextCell::VexoDataTableTextCell(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAttribute(Qt::WA_TransparentForMouseEvents, props_.tooltip.isEmpty());
    setObjectName(props_.key);
    setToolTip(props_.tooltip);
    relayout();
}

void VexoDataTableTextCell::setProps(Props props) {
    if (props == props_) return;
    const bool geometry = props.text != props_.text || props.style != props_.style ||
                          props.monospace != props_.monospace || props.maxLines != props_.maxLines ||
                          props.wholeWords != props_.wholeWords;
    props_ = std::move(props);
    linesWidth_ = -1;
    if (objectName() != props_.key) setObjectName(props_.key);
    // A tooltip needs the cell to see the pointer; without one the row below takes every event.
    setAttribute(Qt::WA_TransparentForMouseEvents, props_.tooltip.isEmpty());
    setToolTip(props_.tooltip);
    if (geometry) {
        relayout();
        updateGeometry();
    }
    update();
}

VexoTextStyle VexoDataTableTextCell::textStyle() const {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle style = props_.style.value_or(
        theme.toolkitTheme().typography().caption.withColor(theme.colorScheme().textPrimary));
    return props_.monospace ? vexoMonospaceTextStyle(style) : style;
}

namespace {

// Tables repeat their texts (statuses, departments, small counts) across many rows, so a text is
// shaped once per font and kept for the cells that show it again.
QStaticText shaped(const QString &fontKey, const QString &text, const QFont &font) {
    static QCache<QString, QStaticText> cache(4096);
    const QString key = fontKey + QChar(0x1F) + text;
    if (const QStaticText *hit = cache.object(key)) return *hit;
    auto made = std::make_unique<QStaticText>(text);
    made->setTextFormat(Qt::PlainText);
    made->setPerformanceHint(QStaticText::AggressiveCaching);
    made->prepare(QTransform(), font);
    QStaticText result = *made;
    cache.insert(key, made.release());
    return result;
}

}  // namespace

void VexoDataTableTextCell::relayout() {
    const VexoTextStyle style = textStyle();
    if (!(style == fontStyle_) || fontKey_.isEmpty()) {
        fontStyle_ = style;
        font_ = style.font();
        fontKey_ = font_.key();
    }
    color_ = style.color;
    single_ = shaped(fontKey_, props_.text, font_);
    naturalWidth_ = static_cast<int>(std::ceil(single_.size().width()));
    linesWidth_ = -1;
    linesHeight_ = -1;
}

int VexoDataTableTextCell::naturalWidth() const {
    return naturalWidth_;
}

QSize VexoDataTableTextCell::sizeHint() const {
    return {naturalWidth(), QFontMetrics(font_).height()};
}

bool VexoDataTableTextCell::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        relayout();
        update();
    }
    return QWidget::event(event);
}

void VexoDataTableTextCell::resizeEvent(QResizeEvent *) {
    linesWidth_ = -1;
}

void VexoDataTableTextCell::paintEvent(QPaintEvent *) {
    if (linesWidth_ != width() || linesHeight_ != height()) {
        linesWidth_ = width();
        linesHeight_ = height();
        lines_.clear();
        const QFontMetricsF metrics(font_);
        const qreal lineHeight = metrics.height();
        const auto place = [&](QStaticText text, qreal advance, qreal top) {
            qreal left = 0;
            if (props_.textAlign == Qt::AlignRight) left = width() - advance;
            if (props_.textAlign == Qt::AlignHCenter) left = (width() - advance) / 2;
            lines_.push_back({std::move(text), QPointF(std::max<qreal>(0, left), top)});
        };
        if (!props_.text.isEmpty() && naturalWidth_ <= width() && !props_.text.contains(QLatin1Char('\n'))) {
            place(single_, single_.size().width(), std::floor((height() - lineHeight) / 2));
        } else {
            const QStringList lines = props_.wholeWords
                                          ? detail::wordLines(props_.text, font_, width(), props_.maxLines)
                                          : detail::elidedLines(props_.text, font_, width(), props_.maxLines);
            qreal top = std::floor((height() - lineHeight * qreal(lines.size())) / 2);
            for (const QString &line : lines) {
                QStaticText text(line);
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), font_);
                const qreal advance = text.size().width();
                place(std::move(text), advance, top);
                top += lineHeight;
            }
        }
    }
    if (lines_.empty()) return;
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    for (const Line &line : lines_) painter.drawStaticText(line.topLeft, line.text);
}

}  // namespace vexo
