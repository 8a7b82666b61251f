#pragma once

// VexoNotificationButton: the bell of the toolbar, which runs its action when pressed (the panel
// controller's toggle) and shows the centre's unread count in a badge over its top-right corner:
// the count, or "99+" from 100, and no badge at all while nothing is unread. The badge takes no
// pointer events, so a press on it reaches the bell.
//
//     toolbar->addWidget(new VexoNotificationButton(center, [&] { panelController.toggle(); }));

#include <QWidget>
#include <functional>

#include "platform/async/stream.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {

class VexoIconButton;

class VexoNotificationButton : public QWidget {
    Q_OBJECT
public:
    VexoNotificationButton(VexoNotificationCenter &center, std::function<void()> action,
                           QWidget *parent = nullptr);
    ~VexoNotificationButton() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void showSnapshot(const VexoNotificationSnapshot &snapshot);

    VexoIconButton *bell_;
    QWidget *badge_ = nullptr;
    async::StreamSubscription snapshots_;
};

}  // namespace vexo
