#pragma once

// ApplicationPresentationHost stacks the layers every screen of the application shares over the
// router's content, from the outside in: the call overlay (margin 12), the in-window notification
// toasts and panel (panel width 390), the floating call details window (margin 12), then the
// content. Each layer draws above everything inside it, so the call overlay covers a toast, and a
// toast covers the call details window. The stack fills the host, and the host's window keeps the
// content's minimum size: it is the window's least size, and a window made smaller all the same
// (where no window manager keeps to the least size) grows back to it.
//
// The overlay shows the calling view's content for call data, and for any other data what the first
// of the added builders gives (the listen-in preview of the operator workspace adds one).
//
//     auto *host = new ApplicationPresentationHost({.content = page, .overlay = &overlay, .center = &center,
//         .panel = &panel, .details = &details, .recording = recording, .scheduler = &scheduler});

#include <QWidget>
#include <vector>

#include "platform/async/scheduler.h"
#include "vexo_calling_overlay/vexo_call_overlay_host.h"

namespace vexo {

class VexoCallDetailsWindowController;
class VexoCallDetailsWindowHost;
class VexoCallRecordingPlaybackController;
class VexoNotificationCenter;
class VexoNotificationHost;
class VexoNotificationPanelController;

class ApplicationPresentationHost : public QWidget {
    Q_OBJECT
public:
    static constexpr double overlayMargin = 12;
    static constexpr int notificationPanelWidth = 390;
    static constexpr double callDetailsMargin = 12;

    struct Props {
        // The router's content; an empty box when none. The host takes it.
        QWidget *content = nullptr;
        VexoCallOverlayController *overlay = nullptr;
        // Tried in order for data that is not the calling view's.
        std::vector<VexoCallOverlayBuilder> overlayBuilders = {};
        VexoNotificationCenter *center = nullptr;
        VexoNotificationPanelController *panel = nullptr;
        VexoCallDetailsWindowController *details = nullptr;
        VexoCallRecordingPlaybackController *recording = nullptr;
        async::Scheduler *scheduler = nullptr;
    };

    explicit ApplicationPresentationHost(Props props, QWidget *parent = nullptr);

    VexoCallOverlayHost *overlayHost() const { return overlayHost_; }
    VexoNotificationHost *notificationHost() const { return notificationHost_; }
    VexoCallDetailsWindowHost *callDetailsHost() const { return callDetailsHost_; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepWindowMinimum();

    QWidget *content_;
    VexoCallDetailsWindowHost *callDetailsHost_;
    VexoNotificationHost *notificationHost_;
    VexoCallOverlayHost *overlayHost_;
};

}  // namespace vexo
