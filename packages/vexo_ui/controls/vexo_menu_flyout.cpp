#include "vexo_ui/controls/vexo_menu_flyout.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo {

class VexoMenuFlyout::Entry : public QWidget {
public:
    Entry(VexoMenuFlyout *menu, int index, const VexoMenuEntry &entry)
        : QWidget(menu), menu_(menu), index_(index), entry_(entry) {
        setObjectName(entry.key);
        setAttribute(Qt::WA_Hover);
        setCursor(entry.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setEnabled(entry.enabled);
        setAccessibleName(entry.text);
        setFixedHeight(menu->style_.entryHeight);
        if (entry.leading) {
            leading_ = entry.leading();
            leading_->setParent(this);
            leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    const VexoMenuEntry &entry() const { return entry_; }
    void choose() { menu_->choose(index_); }

    QSize sizeHint() const override {
        const VexoMenuFlyoutStyle &style = menu_->style_;
        // Rounded up: a text cut to a width under its own is elided.
        const QFontMetricsF metrics(font());
        int width =
            2 * style.entryPadding + static_cast<int>(std::ceil(metrics.horizontalAdvance(entry_.text)));
        if (leading_) width += style.leadingBox + style.leadingGap;
        return {width, style.entryHeight};
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        if (!leading_) return;
        const VexoMenuFlyoutStyle &style = menu_->style_;
        const QSize size = leading_->sizeHint().boundedTo({style.leadingBox, style.leadingBox});
        leading_->setGeometry(QRect(QPoint(style.entryPadding + (style.leadingBox - size.width()) / 2,
                                           (height() - size.height()) / 2),
                                    size));
    }
    bool event(QEvent *event) override {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            entry_.enabled)
            menu_->choose(index_);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoThemeData &theme = menu_->theme_.data();
        const VexoColorScheme &colors = theme.colorScheme();
        const VexoMenuFlyoutStyle &style = menu_->style_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool highlighted = entry_.enabled && (underMouse() || menu_->current_ == index_);
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.surfaceHover);
            painter.drawRoundedRect(QRectF(rect()), style.entryRadius, style.entryRadius);
        }
        if (entry_.selected) {
            const QRectF bar(0, (height() - style.selectedBarHeight) / 2.0, style.selectedBarWidth,
                             style.selectedBarHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.accent);
            painter.drawRoundedRect(bar, style.selectedBarWidth / 2.0, style.selectedBarWidth / 2.0);
        }
        int left = style.entryPadding;
        if (leading_) left += style.leadingBox + style.leadingGap;
        const VexoTextStyle text = theme.toolkitTheme().typography().body;
        painter.setFont(text.font());
        painter.setPen(entry_.enabled ? colors.textPrimary : colors.textDisabled);
        const QRect box = rect().adjusted(left, 0, -style.entryPadding, 0);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(entry_.text, Qt::ElideRight, box.width()));
    }

private:
    VexoMenuFlyout *menu_;
    int index_;
    VexoMenuEntry entry_;
    QWidget *leading_ = nullptr;
};

namespace {

// An entry to assistive technology: a menu item named by its text, checked while selected, chosen
// through its Press action as by a click.
class VexoMenuEntryAccessible : public QAccessibleWidget {
public:
    explicit VexoMenuEntryAccessible(QWidget *entry, std::function<const VexoMenuEntry &()> read,
                                     std::function<void()> choose)
        : QAccessibleWidget(entry, QAccessible::MenuItem),
          read_(std::move(read)),
          choose_(std::move(choose)) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = read_().selected;
        return state;
    }
    QStringList actionNames() const override {
        return read_().enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &action) override {
        if (action == pressAction() && read_().enabled) choose_();
    }

private:
    std::function<const VexoMenuEntry &()> read_;
    std::function<void()> choose_;
};

}  // namespace

QAccessibleInterface *VexoMenuFlyout::entryAccessible(const QString &, QObject *object) {
    auto *entry = dynamic_cast<Entry *>(object);
    if (entry == nullptr) return nullptr;
    return new VexoMenuEntryAccessible(
        entry, [entry]() -> const VexoMenuEntry & { return entry->entry(); }, [entry] { entry->choose(); });
}

VexoMenuFlyout::VexoMenuFlyout(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = (QAccessible::installFactory(entryAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(props_.key);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    const int border = style_.borderWidth;
    layout->setContentsMargins(props_.padding + QMargins(border, border, border, border));
    layout->setSpacing(0);
    entries_.assign(props_.items.size(), nullptr);
    for (std::size_t i = 0; i < props_.items.size(); ++i) {
        if (const auto *entry = std::get_if<VexoMenuEntry>(&props_.items[i])) {
            entries_[i] = new Entry(this, int(i), *entry);
            layout->addWidget(entries_[i]);
        } else {
            layout->addSpacing(style_.separatorHeight);
        }
    }
    setMinimumWidth(style_.minimumWidth);
    shadow_ = new VexoShadowEffect(this);
    setGraphicsEffect(shadow_);
    applyTheme();
}

bool VexoMenuFlyout::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QWidget::event(event);
}

void VexoMenuFlyout::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    shadow_->setShadow(theme.shadows().medium, style_.radius);
    const QFont font = theme.toolkitTheme().typography().body.font();
    for (Entry *entry : entries_)
        if (entry) entry->setFont(font);
}

void VexoMenuFlyout::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style_.borderWidth / 2.0;
    painter.setPen(QPen(colors.border, style_.borderWidth));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style_.radius, style_.radius);
    // Separators: a divider line across the middle of each gap between entries.
    painter.setPen(QPen(colors.divider, 1));
    const QMargins margins = contentsMargins();
    for (std::size_t i = 0; i < props_.items.size(); ++i) {
        if (entries_[i] || i == 0) continue;
        const Entry *previous = entries_[i - 1];
        if (!previous) continue;
        const qreal y = previous->geometry().bottom() + 1 + style_.separatorHeight / 2 + 0.5;
        painter.drawLine(QPointF(margins.left(), y), QPointF(width() - margins.right(), y));
    }
}

void VexoMenuFlyout::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return;
        case Qt::Key_Up:
            moveCurrent(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current_ >= 0) choose(current_);
            return;
        default:
            QWidget::keyPressEvent(event);  // Escape goes on to the flyout, which dismisses
    }
}

void VexoMenuFlyout::moveCurrent(int step) {
    const int count = int(entries_.size());
    if (count == 0) return;
    int index = current_;
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (entries_[index] && entries_[index]->entry().enabled) {
            current_ = index;
            update();
            for (Entry *entry : entries_)
                if (entry) entry->update();
            return;
        }
    }
}

void VexoMenuFlyout::choose(int index) {
    Entry *entry = entries_[index];
    if (!entry || !entry->entry().enabled) return;
    const auto onChosen = entry->entry().onChosen;
    invokeCallback(onChosen);
}

}  // namespace vexo
