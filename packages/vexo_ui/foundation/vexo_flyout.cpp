#include "vexo_ui/foundation/vexo_flyout.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <algorithm>

#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

bool below(VexoFlyoutPlacement placement) {
    return placement == VexoFlyoutPlacement::bottomLeft || placement == VexoFlyoutPlacement::bottomRight;
}

bool leftAligned(VexoFlyoutPlacement placement) {
    return placement == VexoFlyoutPlacement::bottomLeft || placement == VexoFlyoutPlacement::topLeft;
}

// Within [low, high - extent], or at `low` when the extent does not fit at all.
int shiftInside(int position, int extent, int low, int high) {
    return std::max(low, std::min(position, high - extent));
}

// The barrier: transparent, swallowing every press it gets and dismissing the flyout with it.
class Barrier : public QWidget {
public:
    Barrier(QWidget *parent, std::function<void()> onPress) : QWidget(parent), onPress_(std::move(onPress)) {
        setObjectName(QStringLiteral("vexo-flyout-barrier"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (onPress_) onPress_();
    }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> onPress_;
};

}  // namespace

QRect vexoFlyoutGeometry(const QRect &anchor, const QSize &size, const QRect &screen,
                         VexoFlyoutPlacement preferred, const VexoFlyoutStyle &style) {
    const QRect inside =
        screen.adjusted(style.screenMargin, style.screenMargin, -style.screenMargin, -style.screenMargin);
    const int belowTop = anchor.bottom() + 1 + style.anchorGap;
    const int aboveTop = anchor.top() - style.anchorGap - size.height();
    const bool fitsBelow = belowTop + size.height() <= inside.bottom() + 1;
    const bool fitsAbove = aboveTop >= inside.top();
    bool useBelow = below(preferred);
    // Flip only to a side where it fits, or that leaves more room when neither does.
    if (useBelow && !fitsBelow) {
        const int roomBelow = inside.bottom() + 1 - belowTop;
        const int roomAbove = anchor.top() - style.anchorGap - inside.top();
        useBelow = !(fitsAbove || roomAbove > roomBelow);
    } else if (!useBelow && !fitsAbove) {
        const int roomBelow = inside.bottom() + 1 - belowTop;
        const int roomAbove = anchor.top() - style.anchorGap - inside.top();
        useBelow = fitsBelow || roomBelow > roomAbove;
    }
    const int x = leftAligned(preferred) ? anchor.left() : anchor.right() + 1 - size.width();
    const int y = useBelow ? belowTop : aboveTop;
    return {shiftInside(x, size.width(), inside.left(), inside.right() + 1),
            shiftInside(y, size.height(), inside.top(), inside.bottom() + 1), size.width(), size.height()};
}

// The flyout's box on the layer: the content in its anchor's theme, with room around it for a
// shadow. It fades with an opacity effect, handles Escape, and watches the anchor and the layer.
class VexoFlyoutController::Host : public QWidget {
public:
    Host(VexoFlyoutController *controller, QWidget *layer, QWidget *content, const VexoThemeData &theme)
        : QWidget(layer), controller_(controller), content_(content) {
        setObjectName(QStringLiteral("vexo-flyout"));
        setFocusPolicy(Qt::StrongFocus);
        // Room for the shadow of the kit's flyouts (the medium token) around the content.
        margin_ = VexoShadowEffect::margin(theme.shadows().medium);
        scope_ = new VexoThemeScope(theme, content, this);
        content->installEventFilter(this);
        opacity_ = new QGraphicsOpacityEffect(this);
        opacity_->setOpacity(0);
        setGraphicsEffect(opacity_);
        fit();
    }

    // The content at its size hint, within its own limits.
    QSize contentSize() const {
        return content_ ? content_->sizeHint()
                              .expandedTo(content_->minimumSize())
                              .boundedTo(content_->maximumSize())
                        : QSize();
    }
    void fit() {
        const QSize size = contentSize();
        scope_->setGeometry(margin_, margin_, size.width(), size.height());
        scope_->layout()->activate();  // the content takes its size now, not at the next event loop turn
        resize(size.width() + 2 * margin_, size.height() + 2 * margin_);
    }

    void detach() { controller_ = nullptr; }
    // For the barrier and the anchor's end, which may come after the controller is gone.
    void dismissFlyout() {
        if (controller_) controller_->dismiss();
    }
    // The anchor is being destroyed: it must not take the focus back.
    void anchorDestroyed() {
        if (!controller_) return;
        controller_->anchor_ = nullptr;
        controller_->dismiss();
    }
    int margin() const { return margin_; }
    // Fully opaque, the flyout draws without the effect: no offscreen pass, and the shadows of its
    // content are not drawn through a second effect.
    void setOpacity(double value) {
        opacity_->setOpacity(value);
        opacity_->setEnabled(value < 1);
    }
    double opacity() const { return opacity_->opacity(); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!controller_) return false;
        if (watched == content_) {
            if (event->type() == QEvent::LayoutRequest) {
                fit();
                controller_->place();
            }
            return false;
        }
        switch (event->type()) {
            case QEvent::Hide:
                if (watched == controller_->anchor_) controller_->dismiss();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                controller_->place();
                break;
            default:
                break;
        }
        return false;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape && controller_) {
            event->accept();
            controller_->dismiss();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // The shadow's margin is part of the box but not of the flyout: a press there is outside it.
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (scope_->geometry().contains(event->position().toPoint())) return;  // unhandled inside the flyout
        if (controller_ && controller_->options_.barrier) controller_->dismiss();
    }

private:
    VexoFlyoutController *controller_;
    QPointer<QWidget> content_;
    VexoThemeScope *scope_ = nullptr;
    QGraphicsOpacityEffect *opacity_;
    int margin_ = 0;
};

VexoFlyoutController::~VexoFlyoutController() {
    if (result_ && !result_->isCompleted()) result_->complete(std::nullopt);
    remove();
}

bool VexoFlyoutController::isOpen() const {
    return host_ && !closing_;
}

async::Future<void> VexoFlyoutController::closed() const {
    return closed_.isValid() ? closed_ : async::Future<void>::completed();
}

QWidget *VexoFlyoutController::content() const {
    return content_;
}

async::Future<std::optional<std::any>> VexoFlyoutController::showAny(QWidget *anchor, Builder builder,
                                                                     VexoFlyoutOptions options) {
    if (isOpen()) dismiss();
    remove();

    anchor_ = anchor;
    options_ = options;
    closing_ = false;
    result_.emplace();
    closedCompleter_.emplace();
    closed_ = closedCompleter_->future();
    auto result = result_->future();

    const VexoThemeData &theme = VexoTheme::of(anchor);
    VexoOverlayLayer &layer = VexoOverlayLayer::of(anchor);
    content_ = builder();
    host_ = new Host(this, &layer, content_, theme);
    const QPointer<Host> host = host_;
    if (options.barrier) {
        barrier_ = new Barrier(&layer, [host] {
            if (host) host->dismissFlyout();
        });
        barrier_->setGeometry(layer.rect());
        barrier_->show();
    }
    anchor->installEventFilter(host_);
    layer.installEventFilter(host_);
    QObject::connect(anchor, &QObject::destroyed, host_, [host] {
        if (host) host->anchorDestroyed();
    });
    place();
    host_->show();
    layer.bringToFront();
    host_->raise();

    // The focus goes to the first control that takes it by Tab, else to the box for Escape.
    QWidget *focus = host_;
    for (QWidget *child : content_->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(host_)) {
            focus = child;
            break;
        }
    }
    if (content_->focusPolicy() & Qt::TabFocus) focus = content_;
    focus->setFocus(Qt::PopupFocusReason);

    const async::Duration length =
        options.transition.value_or(std::chrono::duration_cast<async::Duration>(theme.motion().fast));
    fadeFrom_ = 0;
    fadeTo_ = 1;
    fade_ = std::make_unique<VexoAnimation>(
        async::Scheduler::current(), length, VexoCurve::easeOutCubic,
        [this] { setOpacity(fadeFrom_ + (fadeTo_ - fadeFrom_) * fade_->value()); });
    fade_->start();
    return result;
}

void VexoFlyoutController::finish(std::optional<std::any> result) {
    if (!host_ || closing_) return;
    closing_ = true;
    if (barrier_) {
        barrier_->hide();
        barrier_->deleteLater();
    }
    host_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The focus returns to the anchor when it was inside the flyout.
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == host_ || host_->isAncestorOf(focused))) {
        if (anchor_ && anchor_->isVisible() && anchor_->focusPolicy() != Qt::NoFocus)
            anchor_->setFocus(Qt::PopupFocusReason);
        else
            focused->clearFocus();
    }

    const async::Duration length = fade_ ? fade_->duration() : async::Duration::zero();
    fadeFrom_ = host_->opacity();
    fadeTo_ = 0;
    if (fade_) fade_->start();
    closeTimer_ = async::Scheduler::current().schedule(length, [this] { remove(); });

    // Last: the owner's continuation may show another flyout, or destroy this controller.
    auto completer = std::move(*result_);
    result_.reset();
    completer.complete(std::move(result));
}

void VexoFlyoutController::remove() {
    closeTimer_.cancel();
    fade_.reset();
    if (barrier_) {
        barrier_->hide();
        barrier_->deleteLater();
    }
    if (host_) {
        host_->detach();
        host_->hide();
        host_->deleteLater();
    }
    host_ = nullptr;
    barrier_ = nullptr;
    content_ = nullptr;
    closing_ = false;
    if (closedCompleter_) {
        auto completer = std::move(*closedCompleter_);
        closedCompleter_.reset();
        completer.complete();
    }
}

void VexoFlyoutController::place() {
    if (!host_ || !anchor_) return;
    QWidget *layer = host_->parentWidget();
    if (barrier_) barrier_->setGeometry(layer->rect());
    const QRect anchorRect(anchor_->mapTo(layer->window(), QPoint(0, 0)) - layer->pos(), anchor_->size());
    const int margin = host_->margin();
    const QRect where =
        vexoFlyoutGeometry(anchorRect, host_->contentSize(), layer->rect(), options_.placement, style_);
    host_->setGeometry(where.adjusted(-margin, -margin, margin, margin));
}

void VexoFlyoutController::setOpacity(double opacity) {
    if (host_) host_->setOpacity(opacity);
}

}  // namespace vexo
