#pragma once

// Whether the floating call-details window is open, what it shows, where it stands and how large it
// asks to be (the host places it with placeVexoFloatingWindow, from the bottom-left corner).
// Listeners hear every replacement of the snapshot, also one equal to the last: a window shown
// again for the same call is made anew.
//
//     VexoCallDetailsWindowController details;
//     details.changes().listen(lifetime, [](const VexoCallDetailsWindowSnapshot &s) { ... });
//     details.show(row.toCallDetailsData(recording));
//     details.moveBy({40, -10});
//     details.close();

#include <QPointF>
#include <QSizeF>
#include <optional>

#include "platform/async/stream.h"
#include "vexo_ui/history/presentation/vexo_call_details_data.h"

namespace vexo {

struct VexoCallDetailsWindowSnapshot {
    static constexpr QSizeF defaultSize{500, 330};

    bool visible = false;
    std::optional<VexoCallDetailsData> data = {};
    // Top-left corner inside the host's area; none until the window has been placed.
    std::optional<QPointF> offset = {};
    QSizeF size = defaultSize;
    // Counts the shows: a view made for one show is not reused for the next, whatever its data.
    quint64 showSerial = 0;
    friend bool operator==(const VexoCallDetailsWindowSnapshot &,
                           const VexoCallDetailsWindowSnapshot &) = default;
};

class VexoCallDetailsWindowController {
public:
    VexoCallDetailsWindowController() = default;
    VexoCallDetailsWindowController(const VexoCallDetailsWindowController &) = delete;
    VexoCallDetailsWindowController &operator=(const VexoCallDetailsWindowController &) = delete;

    const VexoCallDetailsWindowSnapshot &snapshot() const { return snapshot_; }
    // Synchronous: listeners run before the operation returns.
    async::Stream<VexoCallDetailsWindowSnapshot> changes() const { return changes_.stream(); }

    // An open window keeps its offset; a closed one opens at the host's default corner.
    void show(VexoCallDetailsData data, QSizeF size = VexoCallDetailsWindowSnapshot::defaultSize);
    // While visible: the offset (zero when none) moves by `delta`.
    void moveBy(QPointF delta);
    // While visible: back to the closed snapshot.
    void close();
    // The host's corrected offset; while visible and only when it differs.
    void storePlacedOffset(QPointF offset);

private:
    void replace(VexoCallDetailsWindowSnapshot next);

    VexoCallDetailsWindowSnapshot snapshot_;
    quint64 shows_ = 0;
    async::StreamController<VexoCallDetailsWindowSnapshot> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
