#include "plugins/vexo_webrtc/wake_target.h"

namespace vexo_webrtc {

bool RegistrarWakeTarget::startTimer(std::chrono::milliseconds period,
                                     vexo::async::UniqueFunction<void()> tick) {
    timer_ = registrar_.scheduler().schedulePeriodic(period, std::move(tick));
    return timer_.isActive();
}

}  // namespace vexo_webrtc
