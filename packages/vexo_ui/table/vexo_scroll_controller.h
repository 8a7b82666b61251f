#pragma once

// VexoScrollController: one scroll position, owned by the caller of a scrolling view, so that the
// position outlives every setProps of the view and the caller can read and move it. A view attaches
// it (at most one view at a time) and tells it the content and viewport extents; the offset is then
// kept within 0 and maxOffset(). Every change of offset or extents is sent on changes(),
// synchronously, in order; a jump to the current offset sends nothing.
//
//     VexoScrollController rows;
//     table->setProps({..., .verticalController = &rows});
//     rows.jumpTo(50'000 * rowHeight);  // the table rebinds its rows before jumpTo returns

#include <functional>

#include "platform/async/stream.h"

namespace vexo {

struct VexoScrollPosition {
    double offset = 0;
    double contentExtent = 0;
    double viewportExtent = 0;
    friend bool operator==(const VexoScrollPosition &, const VexoScrollPosition &) = default;
};

class VexoScrollController {
public:
    VexoScrollController() = default;
    VexoScrollController(const VexoScrollController &) = delete;
    VexoScrollController &operator=(const VexoScrollController &) = delete;
    ~VexoScrollController();

    double offset() const { return position_.offset; }
    double contentExtent() const { return position_.contentExtent; }
    double viewportExtent() const { return position_.viewportExtent; }
    double maxOffset() const;
    const VexoScrollPosition &position() const { return position_; }

    // Clamped to [0, maxOffset()] while attached; kept as asked while not, and clamped on attach.
    void jumpTo(double offset);
    void scrollBy(double delta) { jumpTo(position_.offset + delta); }

    async::Stream<VexoScrollPosition> changes() const { return changes_.stream(); }

    // For views. attach() takes the controller from the view that had it, which is told through
    // the `detached` callback of its own attach() call.
    bool isAttached() const { return view_ != nullptr; }
    const void *view() const { return view_; }
    void attach(const void *view, std::function<void()> detached);
    void detach(const void *view);
    void setExtents(const void *view, double contentExtent, double viewportExtent);

private:
    void replace(VexoScrollPosition next);

    VexoScrollPosition position_;
    const void *view_ = nullptr;
    std::function<void()> detached_;
    async::StreamController<VexoScrollPosition> changes_{async::Delivery::synchronous};
};

}  // namespace vexo
