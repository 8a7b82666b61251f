#include <gtest/gtest.h>

#include "vexo_ui/foundation/vexo_animation.h"

// The curves the notification toasts and panel move on.
namespace vexo {
namespace {

TEST(NotificationMotionCurves, StartAtZeroEndAtOneAndPassTheirKnownPoints) {
    struct Case {
        VexoCurve curve;
        double t;
        double value;
    };
    for (const Case &c : std::initializer_list<Case>{
             {VexoCurve::easeOut, 0, 0},
             {VexoCurve::easeOut, 0.5, 0.684643},  // the Bézier (0, 0) (0.58, 1) at x = 0.5
             {VexoCurve::easeOut, 1, 1},
             {VexoCurve::linearToEaseOut, 0, 0},
             {VexoCurve::linearToEaseOut, 0.1, 0.261469},
             {VexoCurve::linearToEaseOut, 0.5, 0.920072},
             {VexoCurve::linearToEaseOut, 1, 1},
             {VexoCurve::elasticOut, 0, 0},
             {VexoCurve::elasticOut, 0.25, 1.125},  // 2^-2.5 · sin(3π/4) + 1: past the end
             {VexoCurve::elasticOut, 0.5, 1},
             {VexoCurve::elasticOut, 1, 1},
         }) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.curve) << " at " << c.t);
        EXPECT_NEAR(vexoCurveTransform(c.curve, c.t), c.value, 1e-5);
    }
}

TEST(NotificationMotionCurves, TheEasingCurvesNeverTurnBack) {
    for (const VexoCurve curve : {VexoCurve::easeOut, VexoCurve::linearToEaseOut}) {
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const double value = vexoCurveTransform(curve, i / 100.0);
            EXPECT_GE(value, previous);
            previous = value;
        }
    }
}

}  // namespace
}  // namespace vexo
