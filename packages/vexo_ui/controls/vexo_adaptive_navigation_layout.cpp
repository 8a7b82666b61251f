#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_page_content.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

const QString kKey = QStringLiteral("vexo-adaptive-navigation");

QString keyed(const QString &suffix, const QString &id) {
    return kKey + QLatin1Char('-') + suffix + id;
}

// The dimming barrier under the floating pane; a press on it closes the pane.
class Barrier : public QWidget {
public:
    Barrier(std::function<void()> onPressed, QWidget *parent)
        : QWidget(parent), onPressed_(std::move(onPressed)) {
        setObjectName(QStringLiteral("vexo-adaptive-navigation-overlay-barrier"));
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().scrim);
    }
    void mousePressEvent(QMouseEvent *) override {
        const auto onPressed = onPressed_;
        invokeCallback(onPressed);
    }

private:
    std::function<void()> onPressed_;
    VexoThemeCache theme_{this};
};

// The bar at the left edge of the selected entry; its height runs to the mark's height when
// selected and to 0 when not.
class SelectionMark : public QWidget {
public:
    SelectionMark(const VexoNavigationStyle &style, QWidget *parent) : QWidget(parent), style_(style) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    double barHeight() const { return height_; }

    // Without `animate` the bar is at once where `selected` puts it.
    void setSelected(bool selected, bool animate) {
        const double target = selected ? style_.markHeight : 0.0;
        if (!animate) {
            jump(target);
            return;
        }
        if (target == to_) return;
        from_ = height_;
        to_ = target;
        if (!animation_) {
            animation_ =
                std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.selectionDuration,
                                                VexoCurve::easeOutCubic, [this] { tick(); });
        }
        animation_->start();
    }

    // Vertically centred at the left edge of a parent of `height`.
    void place(int parentHeight) {
        parentHeight_ = parentHeight;
        const int shown = static_cast<int>(std::ceil(height_));
        setGeometry(0, (parentHeight - shown) / 2, style_.markWidth, shown);
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        if (height_ <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme_.data().colorScheme().accent);
        const QRectF bar(0, (height() - height_) / 2.0, style_.markWidth, height_);
        painter.drawRoundedRect(bar, style_.markRadius, style_.markRadius);
    }

private:
    void jump(double target) {
        if (animation_) animation_->stop();
        from_ = to_ = height_ = target;
        place(parentHeight_);
    }
    void tick() {
        height_ = from_ + (to_ - from_) * animation_->value();
        place(parentHeight_);
    }

    const VexoNavigationStyle &style_;
    VexoThemeCache theme_{this};
    double height_ = 0;
    double from_ = 0;
    double to_ = 0;
    int parentHeight_ = 0;
    std::unique_ptr<VexoAnimation> animation_;
};

// The count over the icon's top-right corner, a `danger` pill with white figures.
class Badge : public QLabel {
public:
    Badge(const VexoNavigationStyle &style, QWidget *parent) : QLabel(parent), style_(style) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = this->font();
        font.setPixelSize(style_.badgeTextSize);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        setFont(font);
    }

    void setCount(int count) {
        setText(count > style_.badgeMaxCount ? QString::number(style_.badgeMaxCount) + QLatin1Char('+')
                                             : QString::number(count));
        const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        resize(std::max(style_.badgeMinSize, textWidth + 2 * style_.badgePadding), style_.badgeMinSize);
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme_.data().colorScheme().danger);
        painter.drawRoundedRect(QRectF(rect()), style_.badgeRadius, style_.badgeRadius);
        painter.setPen(style_.badgeText);
        painter.setFont(font());
        // Line height 1: the figures centred on the font's own height, not the line's.
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    const VexoNavigationStyle &style_;
    VexoThemeCache theme_{this};
};

// The entry's glyph; it paints in the colour its entry gives.
class NavigationIcon : public QWidget {
public:
    NavigationIcon(const VexoNavigationStyle &style, QWidget *parent) : QWidget(parent), style_(style) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(style_.iconSize, style_.iconSize);
    }
    void setGlyph(char16_t glyph, const QColor &color) {
        if (glyph == glyph_ && color == color_) return;
        glyph_ = glyph;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        VexoIcon::paint(painter, QRectF(rect()), glyph_, style_.iconSize, color_);
    }

private:
    const VexoNavigationStyle &style_;
    char16_t glyph_ = 0;
    QColor color_;
};

// One entry of the pane: a destination (selectable, with its selection bar and badge) or an action.
class NavigationItem : public QAbstractButton {
public:
    NavigationItem(const VexoNavigationStyle &style, bool action, QWidget *parent)
        : QAbstractButton(parent), style_(style), action_(action) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        icon_ = new NavigationIcon(style_, this);
        if (!action_) mark_ = new SelectionMark(style_, this);
        connect(this, &QAbstractButton::clicked, this, [this] {
            const auto onPressed = onPressed_;
            invokeCallback(onPressed);
        });
    }

    void setDestination(const VexoAdaptiveNavigationDestination &destination, bool selected, bool animate,
                        std::function<void()> onPressed) {
        setObjectName(keyed(QString(), destination.id));
        icon_->setObjectName(keyed(QStringLiteral("icon-"), destination.id));
        mark_->setObjectName(keyed(QStringLiteral("indicator-"), destination.id));
        label_ = destination.label;
        glyph_ = destination.icon;
        onPressed_ = std::move(onPressed);
        badgeId_ = destination.id;
        selected_ = selected;
        mark_->setSelected(selected, animate);
        if (badgeCount_ != destination.badgeCount) {
            badgeCount_ = destination.badgeCount;
            follow();
        }
        refresh();
    }

    void setAction(const VexoAdaptiveNavigationAction &action) {
        setObjectName(keyed(QStringLiteral("action-"), action.id));
        icon_->setObjectName(keyed(QStringLiteral("action-icon-"), action.id));
        label_ = action.label;
        glyph_ = action.icon;
        onPressed_ = action.onPressed;
        refresh();
    }

    void setShowLabel(bool shown) {
        if (shown == showLabel_) return;
        showLabel_ = shown;
        refresh();
    }

    QSize sizeHint() const override { return {style_.toggleSize, style_.toggleSize}; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) refresh();
        return QAbstractButton::event(event);
    }
    void showEvent(QShowEvent *event) override {
        follow();
        QAbstractButton::showEvent(event);
    }
    void hideEvent(QHideEvent *event) override {
        subscription_ = {};
        QAbstractButton::hideEvent(event);
    }
    void enterEvent(QEnterEvent *event) override {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        std::optional<QColor> fill;
        if (action_) {
            if (hovered_) fill = colors.surfaceHover;
        } else if (isDown()) {
            fill = colors.borderStrong;
        } else if (selected_) {
            fill = colors.accentSoft;
        } else if (hovered_) {
            fill = colors.surfaceHover;
        }
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*fill);
            const int radius = showLabel_ && !action_ ? style_.itemRadius : 0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        if (showLabel_) {
            const int box = style_.toggleSize;
            painter.setPen(foreground());
            vexoDrawTextLines(painter, QRect(box, 0, std::max(0, width() - box), height()), label_,
                              labelFont(), style_.labelMaxLines);
        }
    }

private:
    QColor foreground() const {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        return selected_ && !action_ ? colors.accent : colors.textSecondary;
    }

    QFont labelFont() const {
        VexoTextStyle text = theme_.data().toolkitTheme().typography().body;
        text.pixelSize = style_.labelSize;
        QFont font = text.font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        return font;
    }

    void refresh() {
        setToolTip(showLabel_ ? QString() : label_);
        setAccessibleName(label_);
        icon_->setGlyph(glyph_, foreground());
        update();
    }

    // Listens to the badge count while shown.
    void follow() {
        subscription_ = {};
        if (!badgeCount_) {
            showCount(0);
            return;
        }
        showCount(badgeCount_->value());
        if (!isVisible()) return;
        subscription_ = badgeCount_->changes().listen([this](const int &count) { showCount(count); });
    }

    void showCount(int count) {
        if (count < 1) {
            delete badge_;
            badge_ = nullptr;
            return;
        }
        if (badge_ == nullptr) {
            badge_ = new Badge(style_, this);
            badge_->setObjectName(keyed(QStringLiteral("badge-"), badgeId_));
            badge_->show();
        }
        badge_->setCount(count);
        place();
    }

    void place() {
        const int box = style_.toggleSize;
        const QRect icon((box - style_.iconSize) / 2, (height() - style_.iconSize) / 2, style_.iconSize,
                         style_.iconSize);
        icon_->move(icon.topLeft());
        if (mark_ != nullptr) mark_->place(height());
        if (badge_ != nullptr) {
            badge_->move(icon.x() + icon.width() + style_.badgeBeyond - badge_->width(),
                         icon.y() - style_.badgeAbove);
            badge_->raise();
        }
    }

    const VexoNavigationStyle &style_;
    const bool action_;
    VexoThemeCache theme_{this};
    NavigationIcon *icon_ = nullptr;
    SelectionMark *mark_ = nullptr;
    Badge *badge_ = nullptr;
    QString label_;
    QString badgeId_;
    char16_t glyph_ = 0;
    std::function<void()> onPressed_;
    std::shared_ptr<VexoValueNotifier<int>> badgeCount_;
    async::StreamSubscription subscription_;
    bool selected_ = false;
    bool showLabel_ = false;
    bool hovered_ = false;
};

// The destinations' column, scrolled by the wheel inside the part of the pane it is given. The
// rail is too narrow for a scroll bar, so none is shown.
class ItemsViewport : public QWidget {
public:
    explicit ItemsViewport(QWidget *parent) : QWidget(parent) { column_ = new QWidget(this); }

    QWidget *column() const { return column_; }

    void setColumnSize(QSize size) {
        column_->resize(size);
        scrollTo(offset_);
    }

protected:
    void resizeEvent(QResizeEvent *) override { scrollTo(offset_); }
    void wheelEvent(QWheelEvent *event) override {
        const QPoint pixels = event->pixelDelta();
        const int delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120 * kWheelStep;
        scrollTo(offset_ - delta);
        event->accept();
    }

private:
    static constexpr int kWheelStep = 3 * 34;  // three entries a notch

    void scrollTo(int offset) {
        offset_ = std::clamp(offset, 0, std::max(0, column_->height() - height()));
        column_->move(0, -offset_);
    }

    QWidget *column_ = nullptr;
    int offset_ = 0;
};

}  // namespace

class VexoAdaptiveNavigationLayout::Pane : public QWidget {
public:
    explicit Pane(VexoAdaptiveNavigationLayout *owner) : QWidget(owner), owner_(owner) {
        setObjectName(kKey);
        toggle_ = new VexoIconButton(toggleProps(false), this);
        list_ = new ItemsViewport(this);
    }

    // Entries whose ids stay keep their widgets, so their selection bars run on.
    void sync(bool animate) {
        const Props &props = owner_->props_;
        std::vector<NavigationItem *> items;
        for (std::size_t index = 0; index < props.destinations.size(); ++index) {
            const VexoAdaptiveNavigationDestination &destination = props.destinations[index];
            NavigationItem *item = take(items_, keyed(QString(), destination.id));
            const bool fresh = item == nullptr;
            if (fresh) {
                item = new NavigationItem(owner_->style_, false, list_->column());
                item->show();
            }
            const int at = static_cast<int>(index);
            item->setDestination(destination, at == props.selectedIndex, animate && !fresh,
                                 [owner = owner_, at] {
                                     const auto onSelected = owner->props_.onDestinationSelected;
                                     invokeCallback(onSelected, at);
                                 });
            items.push_back(item);
        }
        for (NavigationItem *gone : items_) delete gone;
        items_ = std::move(items);
        std::vector<NavigationItem *> actions;
        for (const VexoAdaptiveNavigationAction &action : props.actions) {
            NavigationItem *item = take(actions_, keyed(QStringLiteral("action-"), action.id));
            if (item == nullptr) {
                item = new NavigationItem(owner_->style_, true, this);
                item->show();
            }
            item->setAction(action);
            actions.push_back(item);
        }
        for (NavigationItem *gone : actions_) delete gone;
        actions_ = std::move(actions);
    }

    // Lays the entries out for the pane's current width; `divider` when the pane floats and draws
    // its own line on the right.
    void place(int paneWidth, bool divider) {
        const VexoNavigationStyle &style = owner_->style_;
        const bool wide = owner_->isWide();
        const bool labels = owner_->showLabels_;
        const int inset = owner_->inset();
        const int item = owner_->props_.itemHeight;
        const int step = item + 2 * style.itemGap;
        divider_ = divider;
        paneWidth_ = paneWidth;
        setGeometry(0, 0, paneWidth + (divider ? style.dividerWidth : 0), owner_->height());

        toggle_->setVisible(!wide);
        if (toggleExpanded_ != owner_->expanded_) {
            toggleExpanded_ = owner_->expanded_;
            toggle_->setProps(toggleProps(toggleExpanded_));
        }
        toggle_->move(labels ? inset : (paneWidth - toggle_->width()) / 2, style.itemGap);
        const int top = wide ? 0 : toggle_->height() + 2 * style.itemGap;

        const int actionsHeight =
            actions_.empty() ? 0 : style.dividerWidth + static_cast<int>(actions_.size()) * step;
        actionsTop_ = height() - actionsHeight;
        const auto entryRect = [&](int y) {
            return labels ? QRect(inset, y, std::max(0, paneWidth - 2 * inset), item)
                          : QRect((paneWidth - item) / 2, y, item, item);
        };
        for (std::size_t index = 0; index < actions_.size(); ++index) {
            actions_[index]->setShowLabel(labels);
            actions_[index]->setGeometry(
                entryRect(actionsTop_ + style.dividerWidth + style.itemGap + static_cast<int>(index) * step));
        }

        list_->setGeometry(0, top, paneWidth, std::max(0, actionsTop_ - top));
        list_->setColumnSize(
            {paneWidth, style.listTop + static_cast<int>(items_.size()) * step + style.listBottom});
        for (std::size_t index = 0; index < items_.size(); ++index) {
            items_[index]->setShowLabel(labels);
            items_[index]->setGeometry(
                entryRect(style.listTop + style.itemGap + static_cast<int>(index) * step));
        }
        update();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        const int line = owner_->style_.dividerWidth;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, paneWidth_, height()), colors.surface);
        if (!actions_.empty()) painter.fillRect(QRect(0, actionsTop_, paneWidth_, line), colors.divider);
        if (divider_) painter.fillRect(QRect(paneWidth_, 0, line, height()), colors.divider);
    }

private:
    VexoIconButton::Props toggleProps(bool expanded) {
        return {.glyph = VexoIcon::menu,
                .iconSize = owner_->style_.toggleGlyphSize,
                .tooltip = expanded ? QStringLiteral("Свернуть меню") : QStringLiteral("Развернуть меню"),
                .onPressed = [owner = owner_] { owner->setExpanded(!owner->expanded_); },
                .size = owner_->style_.toggleSize,
                .key = QStringLiteral("vexo-adaptive-navigation-toggle")};
    }

    static NavigationItem *take(std::vector<NavigationItem *> &items, const QString &key) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const NavigationItem *item) {
            return item->objectName() == key;
        });
        if (found == items.end()) return nullptr;
        NavigationItem *item = *found;
        items.erase(found);
        return item;
    }

    VexoAdaptiveNavigationLayout *owner_;
    VexoThemeCache theme_{this};
    VexoIconButton *toggle_ = nullptr;
    ItemsViewport *list_ = nullptr;
    std::vector<NavigationItem *> items_;
    std::vector<NavigationItem *> actions_;
    int paneWidth_ = 0;
    int actionsTop_ = 0;
    bool divider_ = false;
    bool toggleExpanded_ = false;
};

VexoAdaptiveNavigationLayout::VexoAdaptiveNavigationLayout(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-adaptive-navigation-layout"));
    content_ = new VexoPageContent(props_.body, this);
    barrier_ = new Barrier([this] { setExpanded(false); }, this);
    barrier_->hide();
    pane_ = new Pane(this);
    paneWidth_ = fromWidth_ = toWidth_ = props_.collapsedWidth;
    pane_->sync(false);
    relayout();
}

VexoAdaptiveNavigationLayout::~VexoAdaptiveNavigationLayout() = default;

void VexoAdaptiveNavigationLayout::setProps(Props props) {
    QWidget *previousBody = props_.body;
    props_ = std::move(props);
    if (props_.body != previousBody) content_->setChild(props_.body);
    pane_->sync(true);
    followOpen();
    relayout();
}

QWidget *VexoAdaptiveNavigationLayout::content() const {
    return content_;
}

int VexoAdaptiveNavigationLayout::inset() const {
    return std::max(0, (props_.collapsedWidth - props_.itemHeight) / 2);
}

void VexoAdaptiveNavigationLayout::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    followOpen();
    relayout();
}

// Sends the pane's width towards the width `open` asks for, from where it is now.
void VexoAdaptiveNavigationLayout::followOpen() {
    const double target = isOpen() ? props_.expandedWidth : props_.collapsedWidth;
    if (!placed_) {
        paneWidth_ = fromWidth_ = toWidth_ = target;
        return;
    }
    if (target == toWidth_) return;
    fromWidth_ = paneWidth_;
    toWidth_ = target;
    if (!animation_) {
        animation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.paneDuration,
                                                     VexoCurve::easeInOutCubic, [this] { tick(); });
    }
    animation_->start();
}

void VexoAdaptiveNavigationLayout::tick() {
    paneWidth_ = fromWidth_ + (toWidth_ - fromWidth_) * animation_->value();
    relayout();
}

void VexoAdaptiveNavigationLayout::relayout() {
    const bool wide = isWide();
    const bool compact = isCompact();
    showLabels_ = wide || paneWidth_ > props_.collapsedWidth + style_.labelThreshold;
    const int pane = static_cast<int>(std::lround(paneWidth_));
    const int slot = compact ? props_.collapsedWidth : pane;
    const int left = slot + style_.dividerWidth;
    content_->setGeometry(left, style_.contentTop, std::max(0, width() - left),
                          std::max(0, height() - style_.contentTop));
    barrier_->setGeometry(rect());
    barrier_->setVisible(compact && isOpen());
    barrier_->raise();
    pane_->place(pane, compact);
    pane_->raise();
    update();
}

QSize VexoAdaptiveNavigationLayout::sizeHint() const {
    return {props_.expandedBreakpoint, 600};
}

QSize VexoAdaptiveNavigationLayout::minimumSizeHint() const {
    return {props_.collapsedWidth + style_.dividerWidth, props_.itemHeight};
}

bool VexoAdaptiveNavigationLayout::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void VexoAdaptiveNavigationLayout::resizeEvent(QResizeEvent *) {
    followOpen();
    placed_ = true;
    relayout();
}

void VexoAdaptiveNavigationLayout::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), colors.background);
    const int slot = isCompact() ? props_.collapsedWidth : static_cast<int>(std::lround(paneWidth_));
    painter.fillRect(QRect(slot, 0, style_.dividerWidth, height()), colors.divider);
}

}  // namespace vexo
