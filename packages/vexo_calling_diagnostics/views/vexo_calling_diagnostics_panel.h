#pragma once

// VexoCallingDiagnosticsPanel: what the calling runtime has been doing, inside the application: the
// header with the record count, the copy menu ("Копировать все логи", "Копировать только SIP"), clear
// and close; the tabs Logs, SIP flow, Notifications (the notification tester) and Runtime. It redraws
// on every snapshot the controller publishes, and its Notifications tab label on every snapshot of
// the notification centre; only the selected tab and, while the Logs tab stays shown, the expanded log row
// survive a redraw. A drag on the header's title area hands each pointer movement to onDrag. Copies go to the
// application's clipboard as plain text.
//
//     auto *panel = new VexoCallingDiagnosticsPanel(controller, center, coordinator, actions,
//                                                   "Kordel Call Center", {.onClose = close, .onDrag =
//                                                   drag});

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/async/stream.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_actions.h"
#include "vexo_ui/foundation/vexo_flyout.h"

class QBoxLayout;
class QLabel;

namespace vexo {

class VexoCallingDiagnosticsLogList;
class VexoIconButton;
class VexoLocalNotificationCoordinator;
class VexoNotificationCenter;

class VexoCallingDiagnosticsPanel : public QFrame {
public:
    enum class Tab { logs, sipFlow, notifications, runtime };

    struct Callbacks {
        std::function<void()> onClose = {};
        std::function<void(QPoint movement)> onDrag = {};
    };

    // The coordinator may be none: the tester then says the desktop side is missing.
    VexoCallingDiagnosticsPanel(VexoCallingDiagnosticsController &controller, VexoNotificationCenter &center,
                                VexoLocalNotificationCoordinator *coordinator,
                                VexoCallingDiagnosticsActions actions, QString applicationTitle,
                                Callbacks callbacks, QWidget *parent = nullptr);
    ~VexoCallingDiagnosticsPanel() override;

    Tab selectedTab() const { return tab_; }
    void selectTab(Tab tab);

private:
    void redraw();
    void redrawTabs();
    void redrawBody();
    QWidget *notificationsBody();
    QWidget *logsBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    QWidget *sipFlowBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    QWidget *runtimeBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    void openCopyMenu();

    VexoCallingDiagnosticsController &controller_;
    VexoNotificationCenter &center_;
    VexoLocalNotificationCoordinator *coordinator_;
    VexoCallingDiagnosticsActions actions_;
    QString applicationTitle_;
    Callbacks callbacks_;
    Tab tab_ = Tab::logs;
    QLabel *count_ = nullptr;
    VexoIconButton *copy_ = nullptr;
    VexoIconButton *clear_ = nullptr;
    QBoxLayout *tabs_ = nullptr;
    QBoxLayout *body_ = nullptr;
    QWidget *shownBody_ = nullptr;
    QPointer<VexoCallingDiagnosticsLogList> logs_;  // the shown body while it is the log rows
    Tab shownTab_ = Tab::logs;
    VexoFlyoutController menu_;
    async::StreamSubscription subscription_;
    async::StreamSubscription centerSubscription_;
};

}  // namespace vexo
