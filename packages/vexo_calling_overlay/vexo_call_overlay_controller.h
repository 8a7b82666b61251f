#pragma once

// The one call overlay of the application: what it shows (a value of data the host's builder knows),
// its title, tone, size, whether a barrier blocks the rest of the window, and where the user dragged
// it. instance() is the application's controller, made on first use and never destroyed; views take
// a controller by reference, so a test makes its own. Listeners run synchronously on every change.
//
//     auto &overlay = VexoCallOverlayController::instance();
//     overlay.show({.data = incoming, .modal = true, .title = "Входящий вызов",
//                   .tone = VexoCallOverlayTone::success, .onCloseRequested = [=] { reject(); }});
//     overlay.moveBy({40, -10});   // the dragged window stays there while its content changes
//     overlay.hide();              // the next show is centred again

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"

namespace vexo {

enum class VexoCallOverlayTone { neutral, accent, success, danger };
VexoFloatingWindowTone toFloatingWindowTone(VexoCallOverlayTone tone);

// What an overlay shows; the kinds are told apart by their type.
class VexoCallOverlayData {
public:
    virtual ~VexoCallOverlayData() = default;
};

struct VexoCallOverlaySnapshot {
    static constexpr QSizeF defaultSize{360, 220};

    bool visible = false;
    QString title = {};
    std::shared_ptr<const VexoCallOverlayData> data = {};
    // Top-left corner inside the host's area; none: centred.
    std::optional<QPointF> offset = {};
    QSizeF size = defaultSize;
    bool modal = false;
    VexoCallOverlayTone tone = VexoCallOverlayTone::neutral;
    friend bool operator==(const VexoCallOverlaySnapshot &, const VexoCallOverlaySnapshot &) = default;
};

class VexoCallOverlayController {
public:
    struct ShowArgs {
        std::shared_ptr<const VexoCallOverlayData> data = {};
        bool modal = false;
        QSizeF size = VexoCallOverlaySnapshot::defaultSize;
        QString title = {};
        VexoCallOverlayTone tone = VexoCallOverlayTone::neutral;
        std::function<void()> onCloseRequested = {};
    };

    VexoCallOverlayController() = default;
    VexoCallOverlayController(const VexoCallOverlayController &) = delete;
    VexoCallOverlayController &operator=(const VexoCallOverlayController &) = delete;

    static VexoCallOverlayController &instance();

    const VexoCallOverlaySnapshot &snapshot() const { return snapshot_; }
    async::Stream<VexoCallOverlaySnapshot> changes() const { return changes_.stream(); }
    bool hasCloseHandler() const { return static_cast<bool>(onCloseRequested_); }

    // Visible with these values, at the current offset; the close handler is replaced.
    void show(ShowArgs args);
    // While visible: back to the hidden snapshot, the offset and the close handler forgotten.
    void hide();
    // While visible: the close handler, or hide() when there is none.
    void requestClose();
    // While visible: the offset (the origin when none) moves by `delta`.
    void moveBy(QPointF delta);
    // While visible: the host's corrected offset.
    void placeAt(QPointF offset);

private:
    void replace(VexoCallOverlaySnapshot next);

    VexoCallOverlaySnapshot snapshot_;
    std::function<void()> onCloseRequested_;
    async::StreamController<VexoCallOverlaySnapshot> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
