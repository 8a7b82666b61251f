#pragma once

// VexoCallingDiagnosticsPanel: what the calling runtime has been doing, inside the application: the
// header with the record count, the copy menu ("Копировать все логи", "Копировать только SIP"), clear
// and close; the tabs Logs, SIP flow and Runtime. It redraws on every snapshot the controller
// publishes; only the selected tab and, while the Logs tab stays shown, the expanded log row survive
// a redraw. A drag on the header's title area hands each pointer movement to onDrag. Copies go to
// the application's clipboard as plain text.
//
//     auto *panel = new VexoCallingDiagnosticsPanel(controller, actions,
//                                                   {.onClose = close, .onDrag = drag});

#include <QFrame>
#include <QPoint>
#include <functional>
#include <optional>

#include "platform/async/stream.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_actions.h"
#include "vexo_ui/foundation/vexo_flyout.h"

class QBoxLayout;
class QLabel;

namespace vexo {

class VexoIconButton;

class VexoCallingDiagnosticsPanel : public QFrame {
public:
    enum class Tab { logs, sipFlow, runtime };

    struct Callbacks {
        std::function<void()> onClose = {};
        std::function<void(QPoint movement)> onDrag = {};
    };

    VexoCallingDiagnosticsPanel(VexoCallingDiagnosticsController &controller,
                                VexoCallingDiagnosticsActions actions, Callbacks callbacks,
                                QWidget *parent = nullptr);
    ~VexoCallingDiagnosticsPanel() override;

    Tab selectedTab() const { return tab_; }
    void selectTab(Tab tab);

private:
    void redraw();
    void redrawBody();
    QWidget *logsBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    QWidget *sipFlowBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    QWidget *runtimeBody(const VexoCallingDiagnosticsSnapshot &snapshot);
    void openCopyMenu();
    void toggleRow(int index);

    VexoCallingDiagnosticsController &controller_;
    VexoCallingDiagnosticsActions actions_;
    Callbacks callbacks_;
    Tab tab_ = Tab::logs;
    std::optional<int> expandedRow_;  // index into the snapshot's diagnostics
    QLabel *count_ = nullptr;
    VexoIconButton *copy_ = nullptr;
    VexoIconButton *clear_ = nullptr;
    QBoxLayout *tabs_ = nullptr;
    QBoxLayout *body_ = nullptr;
    QWidget *shownBody_ = nullptr;
    VexoFlyoutController menu_;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
