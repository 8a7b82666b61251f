#pragma once

// VexoVisibilityTransition shows and hides a widget gradually on the scheduler: it fades the widget
// in and out, and with `animateHeight` also grows it from nothing to its natural height and shrinks
// it back, so the layout around it moves smoothly. Shown, the widget is visible from the first
// frame; hidden, it stays visible until its fade ends. A change of mind mid-way turns back from
// where the widget is. In a window that is not on screen it changes at once. The transition owns
// no widget; it lives as long as its target.
//
//     noticeFade_ = std::make_unique<VexoVisibilityTransition>(notice_, VexoVisibilityTransition::Options{});
//     noticeFade_->setShown(notice.has_value());

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_ui/foundation/vexo_animation.h"

class QGraphicsOpacityEffect;

namespace vexo {

class VexoVisibilityTransition {
public:
    struct Options {
        async::Duration duration = std::chrono::milliseconds(200);
        bool fade = true;
        bool animateHeight = false;
    };

    // The target's visibility now is where the transition starts, without animation.
    VexoVisibilityTransition(QWidget *target, Options options);
    ~VexoVisibilityTransition();
    VexoVisibilityTransition(const VexoVisibilityTransition &) = delete;
    VexoVisibilityTransition &operator=(const VexoVisibilityTransition &) = delete;

    // Where the widget is going: shown or hidden.
    bool isShown() const { return shown_; }
    bool isRunning() const { return animation_.isRunning(); }
    void setShown(bool shown);
    // At once, without animation.
    void jumpTo(bool shown);

private:
    void tick();
    void settle();

    QPointer<QWidget> target_;
    Options options_;
    VexoAnimation animation_;
    QPointer<QGraphicsOpacityEffect> effect_;
    bool shown_ = false;
    double from_ = 0;  // the fraction shown when the run started
    double at_ = 0;    // the fraction shown now
};

}  // namespace vexo
