#pragma once

// PluginClock: the plugin's two clocks, so that tests can fix them. Monotonic microseconds come
// from the system's steady clock (the engine library stamps its records on the same clock); the wall
// clock is microseconds since 1970-01-01 UTC. Both are read on any thread.

#include <cstdint>

namespace vexo_webrtc {

class PluginClock {
public:
    virtual ~PluginClock() = default;
    virtual std::int64_t monotonicMicros() const = 0;
    virtual std::int64_t wallClockMicros() const = 0;
};

class SystemPluginClock final : public PluginClock {
public:
    std::int64_t monotonicMicros() const override;
    std::int64_t wallClockMicros() const override;
};

}  // namespace vexo_webrtc
