#pragma once

// Wraps the signed-in screens and tells the inactivity controller what the user does there. It
// passes every event through: an application event filter, installed while the guard lives,
// watches the events of the guard's own subtree only. Keys, pointer presses and the wheel count
// in full (they re-arm the timeout at once); pointer moves and hovering arrive many times a
// second and are reported as ordinary activity, which the controller thins out.
//
//     auto *guard = new ClientInactivityGuard(controller, workspaceShell, window);

#include <QWidget>

#include "client_application/inactivity/client_inactivity_controller.h"

namespace vexo {

class ClientInactivityGuard : public QWidget {
public:
    // Takes `child` into its layout; `controller` outlives the guard.
    ClientInactivityGuard(ClientInactivityController &controller, QWidget *child, QWidget *parent = nullptr);
    ~ClientInactivityGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClientInactivityController &controller_;
};

}  // namespace vexo
