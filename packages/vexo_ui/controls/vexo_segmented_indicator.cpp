#include "vexo_ui/controls/vexo_segmented_indicator.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

qint64 counted(int value) {
    return std::max<qint64>(0, value);
}

// A plain widget sized by setFixedSize has no size hint of its own.
QSize iconSize(const QWidget *icon) {
    return icon != nullptr ? icon->sizeHint().expandedTo(icon->minimumSize()) : QSize(0, 0);
}

QString colored(const QColor &color, const QString &html) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(QColor::HexRgb), html);
}

QString monospace(const QString &html) {
    return QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(vexoMonospaceFamily(), html);
}

}  // namespace

// The bar. Its blocks are widgets so that automation finds each by its key; the bar paints them
// itself, inside its rounded clip, so that their outer corners follow the bar's.
class VexoSegmentedIndicator::Track : public QWidget {
public:
    explicit Track(VexoSegmentedIndicator *owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("vexo-segmented-indicator-track"));
    }

    void sync() {
        qDeleteAll(blocks_);
        blocks_.clear();
        const auto &segments = owner_->props_.segments;
        if (owner_->total() == 0) return;
        for (std::size_t index = 0; index < segments.size(); ++index) {
            if (counted(segments[index].value) == 0) continue;
            auto *block = new QWidget(this);
            block->setObjectName(QStringLiteral("vexo-segmented-indicator-segment-%1").arg(index));
            block->setAttribute(Qt::WA_TransparentForMouseEvents);
            block->setProperty("segment", static_cast<int>(index));
            block->show();
            blocks_.push_back(block);
        }
        place();
    }

    // Edges at the rounded running sums, so that the blocks meet without gaps and end at the edge.
    void place() {
        const auto &segments = owner_->props_.segments;
        const qint64 total = owner_->total();
        qint64 before = 0;
        std::size_t next = 0;
        for (std::size_t index = 0; index < segments.size() && next < blocks_.size(); ++index) {
            const qint64 value = counted(segments[index].value);
            if (value == 0) continue;
            const int left = static_cast<int>(std::lround(static_cast<double>(width()) * before / total));
            before += value;
            const int right = static_cast<int>(std::lround(static_cast<double>(width()) * before / total));
            blocks_[next++]->setGeometry(left, 0, right - left, height());
        }
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override {
        const VexoSegmentedIndicatorStyle &style = owner_->style_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), style.radius, style.radius);
        painter.setClipPath(clip);
        painter.fillRect(rect(), theme_.data().colorScheme().border);
        for (const QWidget *block : blocks_) {
            const int index = block->property("segment").toInt();
            painter.fillRect(block->geometry(),
                             owner_->props_.segments[static_cast<std::size_t>(index)].color);
        }
    }

private:
    VexoSegmentedIndicator *owner_;
    VexoThemeCache theme_{this};
    std::vector<QWidget *> blocks_;
};

VexoSegmentedIndicator::VexoSegmentedIndicator(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    track_ = new Track(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyProps(nullptr);
}

void VexoSegmentedIndicator::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoSegmentedIndicator::applyProps(const Props *previous) {
    if (previous != nullptr && previous->icon != nullptr && previous->icon != props_.icon) {
        previous->icon->deleteLater();
    }
    if (props_.icon != nullptr) {
        props_.icon->setParent(this);
        props_.icon->show();
    }
    track_->setAccessibleName(accessibleText());
    track_->setToolTip(tooltipText());
    track_->sync();
    updateGeometry();
    place();
}

QWidget *VexoSegmentedIndicator::track() const {
    return track_;
}

qint64 VexoSegmentedIndicator::total() const {
    qint64 sum = 0;
    for (const VexoSegmentedIndicatorSegment &segment : props_.segments) sum += counted(segment.value);
    return sum;
}

QString VexoSegmentedIndicator::percentage(qint64 value, qint64 total) {
    value = std::max<qint64>(0, value);
    if (total <= 0) return QStringLiteral("0,0 %");
    // Tenths of a per cent, rounded half away from zero, in integers: no binary fraction can turn
    // 6,25 into 6,2.
    const qint64 tenths = (value * 2000 + total) / (2 * total);
    return QStringLiteral("%1,%2 %").arg(tenths / 10).arg(tenths % 10);
}

QString VexoSegmentedIndicator::accessibleText() const {
    const qint64 sum = total();
    QString text = props_.title;
    if (props_.segments.empty() || sum == 0) text += QStringLiteral(". ") + props_.emptyText;
    for (const VexoSegmentedIndicatorSegment &segment : props_.segments) {
        text += QStringLiteral(". %1: %2 (%3)")
                    .arg(segment.label)
                    .arg(segment.value)
                    .arg(percentage(segment.value, sum));
    }
    return text + QStringLiteral(". Итого: %1").arg(sum);
}

QString VexoSegmentedIndicator::tooltipText() const {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    const qint64 sum = total();
    QString html =
        QStringLiteral("<div style=\"font-size:%1px; color:%2\"><span style=\"font-weight:600\">%3</span>")
            .arg(style_.tooltipSize)
            .arg(colors.textPrimary.name(QColor::HexRgb), props_.title.toHtmlEscaped());
    if (props_.segments.empty() || sum == 0)
        html += QStringLiteral("<br>") + colored(colors.textMuted, props_.emptyText.toHtmlEscaped());
    for (const VexoSegmentedIndicatorSegment &segment : props_.segments) {
        html += QStringLiteral("<br>") + colored(segment.color, QStringLiteral("■&nbsp;&nbsp;")) +
                segment.label.toHtmlEscaped() + QStringLiteral(": ") +
                monospace(QStringLiteral("%1&nbsp;&nbsp;(%2)")
                              .arg(segment.value)
                              .arg(percentage(segment.value, sum).toHtmlEscaped()));
    }
    html += QStringLiteral("<br>Итого: ") + monospace(QString::number(sum)) + QStringLiteral("</div>");
    return html;
}

QSize VexoSegmentedIndicator::sizeHint() const {
    const QSize icon = iconSize(props_.icon);
    const int bar = props_.maxWidth.value_or(style_.barHeight * 10);
    return {icon.width() + style_.gap + bar, std::max(icon.height(), style_.barHeight)};
}

QSize VexoSegmentedIndicator::minimumSizeHint() const {
    const QSize icon = iconSize(props_.icon);
    return {icon.width() + style_.gap, std::max(icon.height(), style_.barHeight)};
}

void VexoSegmentedIndicator::place() {
    int left = 0;
    if (props_.icon != nullptr) {
        const QSize icon = iconSize(props_.icon);
        props_.icon->setGeometry(0, (height() - icon.height()) / 2, icon.width(), icon.height());
        left = icon.width() + style_.gap;
    }
    int bar = std::max(0, width() - left);
    if (props_.maxWidth) bar = std::min(bar, *props_.maxWidth);
    track_->setGeometry(left, (height() - style_.barHeight) / 2, bar, style_.barHeight);
}

bool VexoSegmentedIndicator::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        track_->setToolTip(tooltipText());
        update();
    }
    return QWidget::event(event);
}

void VexoSegmentedIndicator::resizeEvent(QResizeEvent *) {
    place();
}

}  // namespace vexo
