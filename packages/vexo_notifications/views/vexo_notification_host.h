#pragma once

// VexoNotificationHost lays the notification toast, the scrim and the notification panel over the
// application's content, which always fills it. The toast shows each notification the centre adds
// or merges, one at a time, and leaves 9.2 s later (then it is gone after its 550 ms exit); opening
// its details marks the notification read and keeps it until closed, and closing them lets it leave
// 8 s later. The panel slides in from the right edge while the panel controller is open, over a
// scrim whose tap closes it. A toast needs an area of 280 × 192; the panel and scrim 280 wide and the
// header's height plus 62 high.
//
//     auto *host = new VexoNotificationHost(center, panelController, content, 390, scheduler);
//     window->setCentralWidget(host);   // events are heard once it is first shown
//
// The host listens to the centre from its first show until it is destroyed (a hidden or minimised
// window still counts as on screen); its timers and animations run on the scheduler.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/views/vexo_notification_panel_controller.h"

namespace vexo {

namespace notification_views {
class NotificationToast;
class Scrim;
class PanelSlide;
}  // namespace notification_views

class VexoNotificationPanel;

class VexoNotificationHost : public QWidget {
    Q_OBJECT
public:
    static constexpr async::Duration hideDelay = std::chrono::milliseconds(9200);
    static constexpr async::Duration clearDelay = std::chrono::milliseconds(550);
    static constexpr async::Duration hideDelayAfterDetails = std::chrono::seconds(8);

    VexoNotificationHost(VexoNotificationCenter &center, VexoNotificationPanelController &panelController,
                         QWidget *content, int panelWidth, async::Scheduler &scheduler,
                         QWidget *parent = nullptr);
    ~VexoNotificationHost() override;

    QWidget *content() const { return content_; }
    VexoNotificationPanel *panel() const { return panel_; }
    // The text scale factor of the user's text settings; the kit offers none yet, so 1.
    double textScaleFactor() const { return 1.0; }
    // The notification whose toast is on screen (entering, shown or leaving).
    const std::optional<VexoNotification> &shownNotification() const { return shown_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleEvent(const VexoNotificationEvent &event);
    void showToast(const VexoNotification &notification);
    void hideToast();
    void clearToast();
    void detailsChanged(const QString &id, bool expanded);
    void panelChanged(bool open);
    void relayout();

    VexoNotificationCenter &center_;
    VexoNotificationPanelController &panelController_;
    async::Scheduler &scheduler_;
    QWidget *content_;
    int panelWidth_;
    QPointer<notification_views::NotificationToast> toast_;
    notification_views::Scrim *scrim_;
    notification_views::PanelSlide *slide_;
    VexoNotificationPanel *panel_;

    bool onScreen_ = false;
    std::optional<VexoNotification> shown_;
    bool visible_ = false;
    bool detailsExpanded_ = false;
    async::Timer hideTimer_;
    async::Timer clearTimer_;
    async::StreamSubscription events_;
    async::StreamSubscription panelChanges_;
};

}  // namespace vexo
