#include "plugins/vexo_webrtc/plugin_clock.h"

#include <chrono>

namespace vexo_webrtc {

std::int64_t SystemPluginClock::monotonicMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemPluginClock::wallClockMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace vexo_webrtc
