#pragma once

// The in-window toast of one notification: its placement (keyed by the notification's id), the card
// with the severity glyph, the title, the message, the details toggle and inline details, and the
// close target. The host decides when a toast shows and leaves; the toast moves itself: it enters
// from one of its heights away (above for a top toast, below for a bottom one) and leaves the same
// way, on the scheduler. While leaving it lets the pointer through.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/views/vexo_notification_view_elements.h"
#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/foundation/vexo_animation.h"

namespace vexo {
class VexoShadowEffect;
}

namespace vexo::notification_views {

class ToastCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    ToastCloseButton(async::Scheduler &scheduler, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    double hoverOpacity() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override {}

private:
    std::function<void()> onPressed_;
    QWidget *surface_;
    VexoAnimation fade_;
    double fadeFrom_ = 0;
    double fadeTo_ = 0;
};

// The scrolling column of the card: title, message, details toggle, inline details.
class ToastColumn : public QWidget {
    Q_OBJECT
public:
    ToastColumn(const VexoNotification &notification, Expansion expansion, std::function<void()> onToggle,
                QWidget *parent = nullptr);
    void setContent(const VexoNotification &notification, Expansion expansion);
    static int heightFor(const VexoNotification &notification, Expansion expansion, int width,
                         const VexoThemeData &theme);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void place();

    VexoNotification notification_;
    Expansion expansion_;
    std::function<void()> onToggle_;
    TextLine *title_;
    NotificationMessage *message_;
    LinkButton *toggle_ = nullptr;
    InlineDetails *details_ = nullptr;
};

class ToastCard : public QWidget {
    Q_OBJECT
public:
    ToastCard(const VexoNotification &notification, Expansion expansion, async::Scheduler &scheduler,
              std::function<void()> onClose, std::function<void()> onToggle, QWidget *parent = nullptr);
    void setContent(const VexoNotification &notification, Expansion expansion);
    static int heightFor(const VexoNotification &notification, Expansion expansion, int width,
                         const VexoThemeData &theme);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    VexoNotification notification_;
    Expansion expansion_;
    SeverityGlyph *glyph_;
    ScrollBox *scroll_;
    ToastColumn *column_;
    ToastCloseButton *close_;
};

class NotificationToast : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onClose;
        // The user opened (true) or closed the details of the notification of that id.
        std::function<void(const QString &id, bool expanded)> onDetails;
    };

    NotificationToast(const VexoNotification &notification, bool expanded, async::Scheduler &scheduler,
                      Callbacks callbacks, QWidget *parent = nullptr);

    const VexoNotification &notification() const { return notification_; }
    bool isExpanded() const { return expanded_; }
    void setContent(const VexoNotification &notification, bool expanded);

    // Places the toast for an area of that size; it moves from there by its offset.
    void setArea(QSize area);
    // Towards its place (entering) or one height away (leaving).
    void enter();
    void leave();
    bool isLeaving() const { return leaving_; }
    // 1 one height away, 0 in place.
    double offsetFraction() const;
    VexoNotificationToastPosition position() const { return position_; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void toggleDetails();
    Expansion expansion() const { return {expanded_, reveal_.value()}; }
    void place();
    void animateTo(double target, std::chrono::milliseconds duration, VexoCurve curve);

    VexoNotification notification_;
    bool expanded_;
    Callbacks callbacks_;
    VexoNotificationToastPosition position_;
    QWidget *positionBox_;
    QWidget *motion_;
    ToastCard *card_;
    VexoShadowEffect *shadow_;
    QSize area_;
    bool leaving_ = false;
    double from_ = 1;
    double to_ = 1;
    async::Scheduler &scheduler_;
    std::unique_ptr<VexoAnimation> motionAnimation_;
    Movement reveal_;
};

}  // namespace vexo::notification_views
