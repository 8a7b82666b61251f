#include "vexo_ui/controls/vexo_breadcrumb_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

VexoBreadcrumbLabel::VexoBreadcrumbLabel(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void VexoBreadcrumbLabel::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    setObjectName(props_.key);
    updateGeometry();
    update();
}

QColor VexoBreadcrumbLabel::textColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return props_.current ? colors.textPrimary : colors.textSecondary;
}

QFont VexoBreadcrumbLabel::textFont() const {
    return theme_.data().toolkitTheme().typography().body.font();
}

QSize VexoBreadcrumbLabel::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(props_.text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize VexoBreadcrumbLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

bool VexoBreadcrumbLabel::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void VexoBreadcrumbLabel::paintEvent(QPaintEvent *) {
    const QFont font = textFont();
    // As many lines as the height holds, never fewer than one: a line cut in half reads worse than
    // one elided line.
    const int fitting = std::max(1, static_cast<int>(height() / std::ceil(QFontMetricsF(font).height())));
    QPainter painter(this);
    painter.setPen(textColor());
    const Qt::Alignment align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    vexoDrawTextLines(painter, rect(), props_.text, font, std::min(props_.maxLines, fitting), align);
}

// The pressable region of one item, its content laid over it. Tab reaches it, with the kit's focus
// ring, and Enter presses it, as a click does.
class VexoBreadcrumbBar::Crumb : public QWidget {
public:
    Crumb(VexoBreadcrumbBar *bar, int index, QWidget *content) : QWidget(bar), bar_(bar), index_(index) {
        content_ = content;
        content_->setParent(this);
        setFocusPolicy(Qt::TabFocus);
    }
    QWidget *content() const { return content_; }
    int naturalWidth() const { return std::max(0, content_->sizeHint().width()); }

protected:
    void resizeEvent(QResizeEvent *) override { content_->setGeometry(rect()); }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) {
            pressing_ = true;
            event->accept();
        } else {
            QWidget::mousePressEvent(event);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool wasPressing = std::exchange(pressing_, false);
        if (event->button() != Qt::LeftButton || !wasPressing) return QWidget::mouseReleaseEvent(event);
        event->accept();
        if (rect().contains(event->position().toPoint())) bar_->pressed(index_);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (detail::isActivationKey(event) && !event->isAutoRepeat()) {
            event->accept();
            bar_->pressed(index_);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override {
        QWidget::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            detail::setFocusRing(this, VexoTheme::of(this), bar_->style_.focusRadius, true);
    }
    void focusOutEvent(QFocusEvent *event) override {
        QWidget::focusOutEvent(event);
        detail::setFocusRing(this, VexoTheme::of(this), bar_->style_.focusRadius, false);
    }

private:
    VexoBreadcrumbBar *bar_;
    int index_;
    QWidget *content_;
    bool pressing_ = false;
};

VexoBreadcrumbBar::VexoBreadcrumbBar(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    overflow_ = new VexoIconButton({.glyph = VexoIcon::more,
                                    .iconSize = style_.overflowIconSize,
                                    .onPressed = [this] { openOverflow(); },
                                    .size = style_.overflowButtonSize,
                                    .key = QStringLiteral("vexo-breadcrumb-overflow")},
                                   this);
    rebuild();
}

VexoBreadcrumbBar::~VexoBreadcrumbBar() = default;

void VexoBreadcrumbBar::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    flyout_.dismiss();
    rebuild();
}

QWidget *VexoBreadcrumbBar::item(int index) const {
    return index >= 0 && index < int(crumbs_.size()) ? crumbs_[index] : nullptr;
}

QWidget *VexoBreadcrumbBar::itemContent(int index) const {
    return index >= 0 && index < int(crumbs_.size()) ? crumbs_[index]->content() : nullptr;
}

QWidget *VexoBreadcrumbBar::chevron(int index) const {
    return index >= 0 && index < int(chevrons_.size()) ? chevrons_[index] : nullptr;
}

QWidget *VexoBreadcrumbBar::overflowButton() const {
    return overflow_;
}

void VexoBreadcrumbBar::rebuild() {
    // The owner may give new items from inside a press on an old one: an old item leaves the bar at
    // once but is deleted only once its event has been handled.
    for (Crumb *crumb : crumbs_) {
        crumb->hide();
        crumb->setParent(nullptr);
        crumb->deleteLater();
    }
    for (VexoGlyph *chevron : chevrons_) delete chevron;
    crumbs_.clear();
    chevrons_.clear();
    const int count = int(props_.items.size());
    for (int i = 0; i < count; ++i) {
        const VexoBreadcrumbItem &item = props_.items[i];
        QWidget *content = props_.itemBuilder ? props_.itemBuilder(i, item) : nullptr;
        if (content == nullptr)
            content = new VexoBreadcrumbLabel({.text = item.label, .current = i == count - 1});
        auto *crumb = new Crumb(this, i, content);
        crumb->setObjectName(item.key);
        crumb->setAccessibleName(item.label);
        crumb->show();
        crumbs_.push_back(crumb);
        if (i + 1 < count) {
            auto *chevron = new VexoGlyph({.glyph = VexoIcon::chevronRight,
                                           .size = style_.chevronSize,
                                           .key = QStringLiteral("vexo-breadcrumb-chevron-%1").arg(i)},
                                          this);
            chevron->show();
            chevrons_.push_back(chevron);
        }
    }
    applyTheme();
    updateGeometry();
    relayout();
}

void VexoBreadcrumbBar::applyTheme() {
    const QColor colour = theme_.data().colorScheme().textSecondary;
    const char16_t glyph =
        layoutDirection() == Qt::RightToLeft ? VexoIcon::chevronLeft : VexoIcon::chevronRight;
    for (VexoGlyph *chevron : chevrons_) {
        VexoGlyph::Props props = chevron->props();
        props.glyph = glyph;
        props.color = colour;
        chevron->setProps(props);
    }
}

int VexoBreadcrumbBar::chevronSlot() const {
    return style_.chevronSize + 2 * style_.chevronGap;
}

std::vector<int> VexoBreadcrumbBar::naturalWidths() const {
    std::vector<int> widths;
    widths.reserve(crumbs_.size());
    for (const Crumb *crumb : crumbs_) widths.push_back(crumb->naturalWidth());
    return widths;
}

void VexoBreadcrumbBar::place(QWidget *widget, int x, int width, int height) {
    const int y = (this->height() - height) / 2;
    const int left = layoutDirection() == Qt::RightToLeft ? this->width() - x - width : x;
    widget->setGeometry(left, y, width, height);
}

void VexoBreadcrumbBar::relayout() {
    const int count = int(crumbs_.size());
    const std::vector<int> widths = naturalWidths();
    const int slot = chevronSlot();
    const int available = width();
    // The width the row takes with the first `folded` items in the overflow menu.
    const auto needed = [&](int folded) {
        const int shown = count - folded;
        int total = std::accumulate(widths.begin() + folded, widths.end(), 0) + std::max(0, shown - 1) * slot;
        if (folded > 0) total += style_.overflowButtonSize + slot;
        return total;
    };
    folded_ = 0;
    while (folded_ < count - 1 && needed(folded_) > available) ++folded_;

    int x = 0;
    overflow_->setVisible(folded_ > 0);
    if (folded_ > 0) {
        place(overflow_, x, style_.overflowButtonSize, style_.overflowButtonSize);
        x += style_.overflowButtonSize;
    }
    for (int i = 0; i < count; ++i) {
        const bool shown = i >= folded_;
        crumbs_[i]->setVisible(shown);
        if (shown) {
            const int width = i == count - 1 ? std::clamp(available - x, 0, widths[i]) : widths[i];
            place(crumbs_[i], x, width, height());
            x += width;
        }
        if (i < int(chevrons_.size())) {
            // The chevron of the last folded item follows the overflow button.
            const bool chevronShown = i >= folded_ - 1;
            chevrons_[i]->setVisible(chevronShown);
            if (chevronShown) {
                place(chevrons_[i], x + style_.chevronGap, style_.chevronSize, style_.chevronSize);
                x += slot;
            }
        }
    }
}

QSize VexoBreadcrumbBar::sizeHint() const {
    const std::vector<int> widths = naturalWidths();
    const int count = int(widths.size());
    const int total =
        std::accumulate(widths.begin(), widths.end(), 0) + std::max(0, count - 1) * chevronSlot();
    return {total, style_.height};
}

QSize VexoBreadcrumbBar::minimumSizeHint() const {
    return {0, style_.height};
}

bool VexoBreadcrumbBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        relayout();
    }
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyTheme();
        relayout();
    }
    return QWidget::event(event);
}

void VexoBreadcrumbBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void VexoBreadcrumbBar::openOverflow() {
    if (folded_ == 0) return;
    std::vector<VexoMenuItem> items;
    items.reserve(folded_);
    for (int i = 0; i < folded_; ++i) {
        VexoMenuEntry &entry = appendMenuEntry(items);
        entry.text = props_.items[i].label;
        entry.key = QStringLiteral("vexo-breadcrumb-overflow-item-%1").arg(i);
        entry.onChosen = [this, i] { flyout_.close(i); };
    }
    const QMargins padding(style_.menuPaddingHorizontal, style_.menuPaddingVertical,
                           style_.menuPaddingHorizontal, style_.menuPaddingVertical);
    flyout_
        .show<int>(overflow_,
                   [items = std::move(items), padding]() -> QWidget * {
                       return new VexoMenuFlyout({.items = items, .padding = padding});
                   },
                   {.placement = layoutDirection() == Qt::RightToLeft ? VexoFlyoutPlacement::bottomRight
                                                                      : VexoFlyoutPlacement::bottomLeft})
        .then(alive_.guard([this](const std::optional<int> &chosen) {
            if (!chosen) return;  // dismissed
            // Reported once the menu has gone, so that the owner may navigate away at once.
            flyout_.closed()
                .then(alive_.guard([this, index = *chosen] {
                    if (isVisible()) pressed(index);
                }))
                .ignore();
        }))
        .ignore();
}

void VexoBreadcrumbBar::pressed(int index) {
    if (index < 0 || index >= int(props_.items.size())) return;
    const auto onItemPressed = props_.onItemPressed;
    invokeCallback(onItemPressed, index);
}

}  // namespace vexo
