#pragma once

// VexoNotificationPanel shows the centre's whole list, newest first: a header with the title, the
// count line and the copy, mark-all-read, clear and close buttons, a divider, and the cards (or
// "Нет уведомлений" when the list is empty). It follows every snapshot of the centre. The list keeps
// widgets only for the cards in view and updates them in place by notification id, so thousands of
// entries cost a screenful of widgets; the rest are only measured.
//
//     auto *panel = new VexoNotificationPanel(center, [&] { panelController.close(); }, scheduler);
//
// Opening a card's details marks its notification read; copy puts text on the system clipboard.

#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/views/vexo_notification_view_elements.h"
#include "vexo_ui/foundation/vexo_animation.h"

namespace vexo {

class VexoIconButton;

namespace notification_views {

// "×N" beside a card's title; while the pointer is over it, "Повторений: N", faded in.
class OccurrenceBadge : public QWidget {
    Q_OBJECT
public:
    OccurrenceBadge(int count, async::Scheduler &scheduler, std::function<void()> onResize, QWidget *parent);
    void setCount(int count);
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    int count_;
    bool hovered_ = false;
    bool faded_ = false;
    std::function<void()> onResize_;
    VexoAnimation fade_;
};

class NotificationCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString &id)> onToggle;
    };
    NotificationCard(const VexoNotification &notification, Expansion expansion, async::Scheduler &scheduler,
                     Callbacks callbacks, QWidget *parent);

    const VexoNotification &notification() const { return notification_; }
    void setContent(const VexoNotification &notification, Expansion expansion);
    static int heightFor(const VexoNotification &notification, Expansion expansion, int width,
                         const VexoThemeData &theme);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void place();

    VexoNotification notification_;
    Expansion expansion_;
    async::Scheduler &scheduler_;
    Callbacks callbacks_;
    QWidget *bar_;
    TextLine *title_;
    OccurrenceBadge *badge_ = nullptr;
    NotificationMessage *message_;
    TextLine *meta_;
    LinkButton *toggle_ = nullptr;
    InlineDetails *details_ = nullptr;
};

// The scrolling list of cards, with widgets only for the cards that intersect the viewport.
class NotificationList : public QWidget {
    Q_OBJECT
public:
    NotificationList(VexoNotificationCenter &center, async::Scheduler &scheduler, QWidget *parent);

    QWidget *viewport() const { return viewport_; }
    QScrollBar *verticalScrollBar() const { return bar_; }

    void setNotifications(const std::vector<VexoNotification> &notifications);
    // The cards built now, by notification id.
    const QHash<QString, NotificationCard *> &cards() const { return cards_; }
    int contentHeight() const { return total_; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Measured {
        VexoNotification notification;
        Expansion expansion;
        int width;
        int height;
    };
    Expansion expansionOf(const QString &id) const;
    void toggle(const QString &id);
    void relayout();
    // Heights and tops for cards of that width; the height of all of them.
    int measure(int width);
    void placeCards();

    VexoNotificationCenter &center_;
    async::Scheduler &scheduler_;
    QWidget *viewport_;
    QScrollBar *bar_;
    std::vector<VexoNotification> notifications_;
    std::vector<int> tops_;
    std::vector<int> heights_;
    int total_ = 0;
    // Hidden (the panel closed), the list measures nothing: it lays the cards out when it shows.
    bool stale_ = false;
    std::unordered_map<QString, Measured> measured_;
    QSet<QString> expanded_;
    // The opening or closing of a card's details, kept while its id is in the list.
    std::unordered_map<QString, std::unique_ptr<Movement>> reveals_;
    QHash<QString, NotificationCard *> cards_;
};

}  // namespace notification_views

class VexoNotificationPanel : public QWidget {
    Q_OBJECT
public:
    VexoNotificationPanel(VexoNotificationCenter &center, std::function<void()> onClose,
                          async::Scheduler &scheduler, QWidget *parent = nullptr);
    ~VexoNotificationPanel() override;

    notification_views::NotificationList *list() const { return list_; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void showSnapshot(const VexoNotificationSnapshot &snapshot);
    void place();

    VexoNotificationCenter &center_;
    std::function<void()> onClose_;
    async::Scheduler &scheduler_;
    notification_views::TextLine *title_;
    notification_views::TextLine *count_;
    VexoIconButton *copyAll_;
    VexoIconButton *markAllRead_;
    VexoIconButton *clear_;
    VexoIconButton *close_;
    notification_views::NotificationList *list_;
    QWidget *empty_;
    async::StreamSubscription snapshots_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
