#include "vexo_ui/foundation/vexo_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {
namespace {

// The y of the Bézier from (0, 0) to (1, 1) with control points (a, b) and (c, d) at the x of `t`;
// x grows with the parameter, so halving the parameter's interval finds it.
double cubicBezier(double a, double b, double c, double d, double t) {
    const auto at = [](double p1, double p2, double s) {
        return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double middle = (low + high) / 2;
        (at(a, c, middle) < t ? low : high) = middle;
    }
    return at(b, d, (low + high) / 2);
}

constexpr double kElasticPeriod = 0.4;

}  // namespace

double vexoCurveTransform(VexoCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case VexoCurve::easeInOutCubic:
            if (t < 0.5) return 4 * t * t * t;
            return 1 - std::pow(2 - 2 * t, 3) / 2;
        case VexoCurve::easeOutCubic:
            return 1 - std::pow(1 - t, 3);
        case VexoCurve::easeInOut:
            return (1 - std::cos(std::numbers::pi * t)) / 2;
        case VexoCurve::linear:
            return t;
        case VexoCurve::easeOut:
            return cubicBezier(0, 0, 0.58, 1, t);
        case VexoCurve::linearToEaseOut:
            return cubicBezier(0.35, 0.91, 0.33, 0.97, t);
        case VexoCurve::elasticOut:
            if (t <= 0 || t >= 1) return t;
            return std::pow(2, -10 * t) *
                       std::sin((t - kElasticPeriod / 4) * (2 * std::numbers::pi) / kElasticPeriod) +
                   1;
    }
    return t;
}

VexoAnimation::VexoAnimation(async::Scheduler &scheduler, async::Duration duration, VexoCurve curve,
                             std::function<void()> onTick)
    : scheduler_(scheduler),
      duration_(std::max(duration, async::Duration(1))),
      curve_(curve),
      onTick_(std::move(onTick)) {
    async::Completer<void> done;
    done.complete();
    finished_ = done.future();
}

VexoAnimation::~VexoAnimation() {
    timer_.cancel();
    if (completer_) completer_->complete();
}

void VexoAnimation::start() {
    if (completer_) completer_->complete();
    completer_.emplace();
    finished_ = completer_->future();
    startedAt_ = scheduler_.elapsed();
    stoppedAt_.reset();
    timer_ = scheduler_.schedulePeriodic(kFrame, [this] { tick(); });
}

void VexoAnimation::stop() {
    if (!timer_.isActive()) return;
    stoppedAt_ = progress();
    finish();
}

double VexoAnimation::progress() const {
    if (stoppedAt_) return *stoppedAt_;
    if (!startedAt_) return 0;
    const auto run = scheduler_.elapsed() - *startedAt_;
    if (repeating_) {
        return static_cast<double>(run.count() % duration_.count()) / static_cast<double>(duration_.count());
    }
    return std::min(1.0, static_cast<double>(run.count()) / static_cast<double>(duration_.count()));
}

void VexoAnimation::tick() {
    if (!repeating_ && scheduler_.elapsed() - *startedAt_ >= duration_) {
        stoppedAt_ = 1.0;
        finish();
    }
    const auto onTick = onTick_;
    invokeCallback(onTick);
}

void VexoAnimation::finish() {
    timer_.cancel();
    if (completer_) {
        auto done = std::move(*completer_);
        completer_.reset();
        done.complete();
    }
}

}  // namespace vexo
