#pragma once

// VexoAppWindowChannel: the main window as the desktop host shows it, over the method channel
// "vexo_notifications/window" (no arguments on either method).
//   - getVisibility() reads "foreground", "background" or "minimized"; any other answer, a host
//     without the channel's handler and an error reply of the host give unknown. Other failures
//     (a reply that cannot be decoded) reach the caller.
//   - activate() brings the window to the front; a host without the handler is no error.
// Use it on the engine's thread.
//
//     VexoAppWindowChannel window(engine.messenger());
//     if (co_await window.getVisibility() != VexoAppVisibility::foreground) co_await window.activate();

#include <QString>

#include "platform/async/future.h"
#include "platform/engine/binary_messenger.h"
#include "vexo_notifications/local/vexo_local_notification_enums.h"

namespace vexo {

class VexoAppWindowChannel {
public:
    // "vexo_notifications/window"
    static QString channelName();

    explicit VexoAppWindowChannel(engine::BinaryMessenger &messenger) : messenger_(&messenger) {}

    async::Future<VexoAppVisibility> getVisibility() const;
    async::Future<void> activate() const;

private:
    engine::BinaryMessenger *messenger_;
};

}  // namespace vexo
