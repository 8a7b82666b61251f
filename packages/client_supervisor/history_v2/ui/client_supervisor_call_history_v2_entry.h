#pragma once

// ClientSupervisorCallHistoryV2Entry wraps an element of another page, such as an operator's cell,
// so that a click on it offers "Вызовы за сегодня": choosing it builds a context of that moment and
// opens it in the call-history overlay above. Without an overlay above it, it is just its child.
// An entry destroyed with its menu open dismisses the menu.
//
//     auto *cell = new ClientSupervisorCallHistoryV2Entry([=] {
//         return std::make_shared<const CallHistoryV2AgentContext>(scheduler.now(),
//             CallHistoryV2Origin::task, taskId, taskTitle, userId, userName);
//     }, label, parent);
//
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/async/lifetime.h"
#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"
#include "vexo_ui/foundation/vexo_flyout.h"

namespace vexo {

class ClientSupervisorCallHistoryV2Entry : public QWidget {
    Q_OBJECT
public:
    using ContextBuilder = std::function<std::shared_ptr<const CallHistoryV2AgentContext>()>;

    ClientSupervisorCallHistoryV2Entry(ContextBuilder contextBuilder, QWidget *child,
                                       QWidget *parent = nullptr);
    ~ClientSupervisorCallHistoryV2Entry() override;

    QWidget *child() const { return child_; }
    VexoFlyoutController &menu() { return menu_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Opens the menu unless it is open already; nothing without an overlay above.
    void openMenu();

    ContextBuilder contextBuilder_;
    QWidget *child_ = nullptr;
    VexoFlyoutController menu_;
    async::Alive alive_;
};

}  // namespace vexo
