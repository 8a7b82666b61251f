#pragma once

// Flyouts: a part that opens over the page next to the control it belongs to (its anchor) and
// closes with a result or without one.
//   - VexoFlyoutController shows one flyout at a time on the anchor window's VexoOverlayLayer. The
//     window is the "screen": the flyout takes its preferred placement, flips to the other side of
//     the anchor when it does not fit there, and shifts to stay 12 px inside the window.
//   - With the barrier (the default), the rest of the window is covered by a transparent barrier: a
//     press on it dismisses the flyout and reaches nothing below. Escape dismisses too, and so does
//     hiding or destroying the anchor. A dismissed flyout's result is none.
//   - The flyout installs its anchor's theme (program and toolkit). The focus goes into it when it
//     opens and back to the anchor when it closes.
//   - It fades in and out on VexoAnimation over the theme's motion.fast unless the caller gives a
//     length. The result future completes when the closing starts; closed() when its fade has ended.
// Destroying the controller dismisses its flyout at once.
//
//     auto choice = flyout_.show<QString>(button, [this] { return makeMenu(); },
//                                         {.placement = VexoFlyoutPlacement::topRight});
//     ... inside the menu: flyout_.close(QStringLiteral("onBreak"));

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_flyout_style.h"

namespace vexo {

enum class VexoFlyoutPlacement {
    bottomLeft,   // below the anchor, aligned with its left edge
    bottomRight,  // below, aligned with its right edge
    topLeft,      // above, aligned with its left edge
    topRight      // above, aligned with its right edge
};

// Where a flyout of `size` goes for an anchor at `anchor`, both in the coordinates of `screen`.
QRect vexoFlyoutGeometry(const QRect &anchor, const QSize &size, const QRect &screen,
                         VexoFlyoutPlacement preferred, const VexoFlyoutStyle &style = {});

struct VexoFlyoutOptions {
    VexoFlyoutPlacement placement = VexoFlyoutPlacement::bottomLeft;
    bool barrier = true;
    std::optional<async::Duration> transition = {};  // none: the theme's motion.fast
};

class VexoFlyoutController {
public:
    using Builder = std::function<QWidget *()>;

    VexoFlyoutController() = default;
    ~VexoFlyoutController();
    VexoFlyoutController(const VexoFlyoutController &) = delete;
    VexoFlyoutController &operator=(const VexoFlyoutController &) = delete;

    // Shows what `builder` makes next to `anchor`; a flyout already open is dismissed first. The
    // future gives the value of close(), or none when the flyout was dismissed.
    template <class T>
    async::Future<std::optional<T>> show(QWidget *anchor, Builder builder, VexoFlyoutOptions options = {}) {
        return showAny(anchor, std::move(builder), options).then([](const std::optional<std::any> &result) {
            return result ? std::optional<T>(std::any_cast<T>(*result)) : std::optional<T>();
        });
    }
    // Closes the open flyout with `result` (of the type it was shown with); nothing when none is open
    // or it is closing already.
    template <class T>
    void close(T result) {
        finish(std::any(std::move(result)));
    }
    void dismiss() { finish(std::nullopt); }

    // True from show() until the closing starts.
    bool isOpen() const;
    // Completes when the last flyout's closing fade has ended (complete while none was shown).
    async::Future<void> closed() const;
    // The open or closing flyout's content; none otherwise.
    QWidget *content() const;

private:
    class Host;
    friend class Host;

    async::Future<std::optional<std::any>> showAny(QWidget *anchor, Builder builder,
                                                   VexoFlyoutOptions options);
    void finish(std::optional<std::any> result);
    void remove();
    void place();
    void setOpacity(double opacity);

    VexoFlyoutStyle style_;
    QPointer<QWidget> anchor_;
    QPointer<Host> host_;
    QPointer<QWidget> barrier_;
    QPointer<QWidget> content_;
    VexoFlyoutOptions options_;
    bool closing_ = false;
    std::optional<async::Completer<std::optional<std::any>>> result_;
    std::optional<async::Completer<void>> closedCompleter_;
    async::Future<void> closed_;
    std::unique_ptr<VexoAnimation> fade_;
    double fadeFrom_ = 0;
    double fadeTo_ = 1;
    async::Timer closeTimer_;
};

}  // namespace vexo
