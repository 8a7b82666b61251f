#pragma once

// VexoPickerFlyout<T>: how a picker control opens its flyout. The control owns one (a member), and on
// a press opens its flyout below the button, aligned with its left edge, over a transparent barrier.
// The flyout's apply closes it with a T, its cancel without one. onResult runs only when a result came
// and the control still exists; a cancel, a dismissal or a control gone in the meantime reports
// nothing.
//
//     picker_.open(button_, [this] { return makeFlyout(); },
//                  [this](const ClientDateRangeFilterValue &value) { props_.onChanged(value); });
//     ... in the flyout's apply: picker_.close(value); in its cancel: picker_.dismiss();

#include <functional>

#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_flyout.h"

namespace vexo {

template <class T>
class VexoPickerFlyout {
public:
    void open(QWidget *anchor, VexoFlyoutController::Builder builder,
              std::function<void(const T &)> onResult) {
        controller_.show<T>(anchor, std::move(builder), {.placement = VexoFlyoutPlacement::bottomLeft})
            .then(alive_.guard([onResult = std::move(onResult)](const std::optional<T> &result) {
                if (result && onResult) invokeCallback(onResult, *result);
            }))
            .ignore();
    }
    void close(T result) { controller_.close(std::move(result)); }
    void dismiss() { controller_.dismiss(); }
    VexoFlyoutController &controller() { return controller_; }

private:
    async::Alive alive_;  // a result that arrives after the control is gone reaches no one
    VexoFlyoutController controller_;
};

}  // namespace vexo
