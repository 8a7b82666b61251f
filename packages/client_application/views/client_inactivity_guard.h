#pragma once

// Wraps the signed-in screens and tells the inactivity controller what the user does there. It
// passes every event through: an application event filter, installed while the guard lives,
// watches every widget of the guard's window and of the windows opened over it (its dialogs, and
// the overlay layer beside the guarded screen); unrelated windows are not watched. Keys, pointer
// presses and the wheel count in full (they re-arm the timeout at once); pointer moves and
// hovering arrive many times a second and are reported as ordinary activity, which the controller
// thins out.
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
    bool watches(const QWidget *widget) const;

    ClientInactivityController &controller_;
};

}  // namespace vexo
