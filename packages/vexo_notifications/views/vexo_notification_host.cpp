#include "vexo_notifications/views/vexo_notification_host.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "vexo_notifications/views/vexo_notification_panel.h"
#include "vexo_notifications/views/vexo_notification_toast.h"
#include "vexo_notifications/views/vexo_notification_view_elements.h"
#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo {
namespace notification_views {

// Covers the area in the theme's scrim colour while the panel is open; while closed it is clear and
// lets the pointer through. A press on it closes the panel.
class Scrim : public QWidget {
public:
    Scrim(async::Scheduler &scheduler, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent),
          onTap_(std::move(onTap)),
          opacity_(scheduler, viewStyle().scrimFade, VexoCurve::easeOut, 0, [this] { update(); }) {
        setObjectName(QStringLiteral("vexo-notification-scrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setOpen(bool open) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !open);
        opacity_.moveTo(open ? 1 : 0);
        update();
    }
    double opacity() const { return opacity_.value(); }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        const auto onTap = onTap_;
        invokeCallback(onTap);
    }
    void paintEvent(QPaintEvent *) override {
        const double opacity = opacity_.value();
        if (opacity <= 0) return;
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.fillRect(rect(), VexoTheme::of(this).colorScheme().scrim);
    }

private:
    std::function<void()> onTap_;
    Movement opacity_;
};

// Holds the panel at the right edge, as high as the area; closed, it lies 1.05 of its width further
// right, outside the area, hidden, and lets the pointer through.
class PanelSlide : public QWidget {
public:
    PanelSlide(async::Scheduler &scheduler, QWidget *parent)
        : QWidget(parent),
          closed_(scheduler, viewStyle().panelSlide, VexoCurve::easeOutCubic, 1, [this] { place(); }) {
        setObjectName(QStringLiteral("vexo-notification-panel-slide"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The shadow falls outside the slide, onto the content and the scrim to its left.
        shadow_ = new VexoShadowEffect(this);
        setGraphicsEffect(shadow_);
    }

    void setPanel(QWidget *panel) {
        panel_ = panel;
        panel_->setParent(this);
        place();
    }
    void setOpen(bool open) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !open);
        closed_.moveTo(open ? 0 : 1);
        place();
    }
    void setArea(QSize area, int panelWidth) {
        const VexoShadowList &shadow = VexoTheme::of(this).shadows().medium;
        if (shadow_->shadow() != shadow) shadow_->setShadow(shadow, 0);
        area_ = area;
        panelWidth_ = panelWidth;
        place();
    }

private:
    void place() {
        const int width = std::min(panelWidth_, area_.width());
        const double closed = closed_.value();
        const int shift = static_cast<int>(std::lround(viewStyle().closedPanelOffset * width * closed));
        setGeometry(area_.width() - width + shift, 0, width, area_.height());
        if (!panel_) return;
        panel_->setGeometry(0, 0, width, area_.height());
        // Closed, the panel lies outside the area; hidden, it does not read as showing to assistive
        // technology either. Nor does it cast its shadow: the shadow's reach would still fall on the
        // content's right edge, and blurring a panel-high shadow costs more than all the rest of a
        // first frame.
        const bool shown = closed_.target() < 1 || closed < 1;
        panel_->setVisible(shown);
        shadow_->setEnabled(shown);
    }

    Movement closed_;
    VexoShadowEffect *shadow_;
    QWidget *panel_ = nullptr;
    QSize area_;
    int panelWidth_ = 0;
};

void discard(QWidget *widget) {
    if (!widget) return;
    widget->hide();
    widget->setObjectName(QString());
    widget->deleteLater();
}

}  // namespace notification_views

using notification_views::NotificationToast;

VexoNotificationHost::VexoNotificationHost(VexoNotificationCenter &center,
                                           VexoNotificationPanelController &panelController, QWidget *content,
                                           int panelWidth, async::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent),
      center_(center),
      panelController_(panelController),
      scheduler_(scheduler),
      content_(content),
      panelWidth_(panelWidth) {
    content_->setParent(this);
    scrim_ = new notification_views::Scrim(
        scheduler_, [this] { panelController_.close(); }, this);
    slide_ = new notification_views::PanelSlide(scheduler_, this);
    panel_ = new VexoNotificationPanel(
        center_, [this] { panelController_.close(); }, scheduler_);
    slide_->setPanel(panel_);
    panelChanges_ = panelController_.changes().listen([this](const bool &open) { panelChanged(open); });
    if (panelController_.isOpen()) panelChanged(true);
    relayout();
}

VexoNotificationHost::~VexoNotificationHost() = default;

void VexoNotificationHost::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (onScreen_) return;
    onScreen_ = true;
    events_ = center_.events().listen([this](const VexoNotificationEvent &e) { handleEvent(e); });
}

void VexoNotificationHost::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}

void VexoNotificationHost::handleEvent(const VexoNotificationEvent &event) {
    switch (event.type) {
        case VexoNotificationEventType::added:
        case VexoNotificationEventType::aggregated:
            if (onScreen_ && event.notification) showToast(*event.notification);
            break;
        case VexoNotificationEventType::cleared:
            hideToast();
            break;
        case VexoNotificationEventType::read:
            break;
    }
}

void VexoNotificationHost::showToast(const VexoNotification &notification) {
    hideTimer_.cancel();
    clearTimer_.cancel();
    // A repeat of the toast on screen keeps the details as the user left them.
    if (!shown_ || shown_->id() != notification.id()) detailsExpanded_ = false;
    shown_ = notification;
    visible_ = true;
    hideTimer_ = scheduler_.schedule(hideDelay, [this] { hideToast(); });

    if (toast_ && toast_->notification().id() == notification.id()) {
        toast_->setContent(notification, detailsExpanded_);
        if (toast_->isLeaving()) toast_->enter();
    } else {
        notification_views::discard(toast_);
        toast_ = new NotificationToast(
            notification, detailsExpanded_, scheduler_,
            {.onClose = [this] { hideToast(); },
             .onDetails = [this](const QString &id, bool expanded) { detailsChanged(id, expanded); }},
            this);
        toast_->stackUnder(scrim_);
        toast_->setArea(size());
        toast_->setVisible(VexoNotificationLayout::toastFits(size()));
        toast_->enter();
    }
}

void VexoNotificationHost::hideToast() {
    hideTimer_.cancel();
    if (!onScreen_ || !shown_) return;
    visible_ = false;
    if (toast_) toast_->leave();
    clearTimer_.cancel();
    clearTimer_ = scheduler_.schedule(clearDelay, [this] {
        if (onScreen_ && !visible_) clearToast();
    });
}

void VexoNotificationHost::clearToast() {
    shown_.reset();
    detailsExpanded_ = false;
    notification_views::discard(toast_);
    toast_ = nullptr;
}

void VexoNotificationHost::detailsChanged(const QString &id, bool expanded) {
    if (!shown_ || shown_->id() != id) return;
    detailsExpanded_ = expanded;
    if (expanded) {
        hideTimer_.cancel();
        center_.markRead(id);
    } else {
        hideTimer_ = scheduler_.schedule(hideDelayAfterDetails, [this] { hideToast(); });
    }
}

void VexoNotificationHost::panelChanged(bool open) {
    scrim_->setOpen(open);
    slide_->setOpen(open);
}

void VexoNotificationHost::relayout() {
    content_->setGeometry(rect());
    if (toast_) {
        toast_->setArea(size());
        toast_->setVisible(VexoNotificationLayout::toastFits(size()));
    }
    const bool panelFits = VexoNotificationLayout::panelFits(size(), textScaleFactor());
    scrim_->setGeometry(rect());
    scrim_->setVisible(panelFits);
    slide_->setArea(size(), panelWidth_);
    slide_->setVisible(panelFits);
    scrim_->raise();
    slide_->raise();
}

}  // namespace vexo
