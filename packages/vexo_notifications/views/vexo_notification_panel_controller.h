#pragma once

// Whether the notification panel is open, shared by the bell that toggles it and the host that
// shows it. Listeners hear each real change, synchronously, inside toggle() or close(); closing a
// closed panel tells nobody.
//
//     VexoNotificationPanelController panel;
//     auto subscription = panel.changes().listen([](const bool &open) { ... });
//     panel.toggle();   // open; the listener hears true
//     panel.close();
//
// Single-threaded: use it on the thread of the scheduler current when it was made.

#include "platform/async/stream.h"

namespace vexo {

class VexoNotificationPanelController {
public:
    VexoNotificationPanelController() = default;
    VexoNotificationPanelController(const VexoNotificationPanelController &) = delete;
    VexoNotificationPanelController &operator=(const VexoNotificationPanelController &) = delete;

    bool isOpen() const { return open_; }
    void toggle() { setOpen(!open_); }
    void close() { setOpen(false); }

    async::Stream<bool> changes() const { return changes_.stream(); }

private:
    void setOpen(bool open) {
        if (open == open_) return;
        open_ = open;
        changes_.add(open_);
    }

    bool open_ = false;
    async::StreamController<bool> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
