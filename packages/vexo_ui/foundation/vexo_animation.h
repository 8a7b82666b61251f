#pragma once

// VexoAnimation drives a value from 0 to 1 over a duration along a curve, on the scheduler: the
// value is read from the scheduler's monotonic clock, and a ~16 ms scheduler timer asks the owner
// to repaint. Only the scheduler starts timers, so tests step animations in virtual time, and the
// timer ends when the animation ends, is stopped or is destroyed. A repeating animation (spinners,
// indeterminate bars) starts over at each end and runs until stopped.
//
//     fade_ = std::make_unique<VexoAnimation>(scheduler, theme.motion().fast, VexoCurve::easeOutCubic,
//                                             [this] { update(); });
//     fade_->start();
//     ... paint with fade_->value() ...

#include <functional>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"

namespace vexo {

enum class VexoCurve {
    easeInOutCubic,
    easeOutCubic,
    easeInOut,
    linear,
    easeOut,
    linearToEaseOut,
    elasticOut
};

// The curve at `t` in [0, 1] (clamped): 0 at 0, 1 at 1.
//   easeInOutCubic: 4t³ below one half, 1 − (2 − 2t)³ / 2 above;
//   easeOutCubic:   1 − (1 − t)³;
//   easeInOut:      (1 − cos πt) / 2;
//   linear:         t;
//   easeOut:         the cubic Bézier (0, 0) (0.58, 1);
//   linearToEaseOut: the cubic Bézier (0.35, 0.91) (0.33, 0.97), nearly straight, then easing;
//   elasticOut:      2^(−10t) · sin((t − 0.1) · 2π / 0.4) + 1, overshooting 1 before it settles.
double vexoCurveTransform(VexoCurve curve, double t);

class VexoAnimation {
public:
    static constexpr async::Duration kFrame = std::chrono::milliseconds(16);

    VexoAnimation(async::Scheduler &scheduler, async::Duration duration, VexoCurve curve,
                  std::function<void()> onTick = {});
    ~VexoAnimation();
    VexoAnimation(const VexoAnimation &) = delete;
    VexoAnimation &operator=(const VexoAnimation &) = delete;

    async::Duration duration() const { return duration_; }
    VexoCurve curve() const { return curve_; }
    void setRepeating(bool repeating) { repeating_ = repeating; }
    bool isRepeating() const { return repeating_; }

    // Starts (or restarts) from 0 now. Each start has its own finished future.
    void start();
    // Ends the run where it is; the finished future completes.
    void stop();
    bool isRunning() const { return timer_.isActive(); }

    // Time through the current run (or cycle, when repeating) as a fraction, and the curve at it;
    // 0 before the first start, 1 once a run has ended at its end.
    double progress() const;
    double value() const { return vexoCurveTransform(curve_, progress()); }

    // Completes when the run started last ends: at its end, by stop(), or when the animation is
    // destroyed. Already complete before the first start.
    async::Future<void> finished() const { return finished_; }

private:
    void tick();
    void finish();

    async::Scheduler &scheduler_;
    async::Duration duration_;
    VexoCurve curve_;
    std::function<void()> onTick_;
    bool repeating_ = false;
    std::optional<async::Duration> startedAt_;
    std::optional<double> stoppedAt_;
    std::optional<async::Completer<void>> completer_;
    async::Future<void> finished_;
    async::Timer timer_;
};

}  // namespace vexo
