#pragma once

// WakeTarget: how the plugin reaches the platform thread. Our host has no window messages, so the
// window the plugin would post its wake-up message to becomes this seam: a wake-up posted from any
// thread runs later on the platform thread, and a periodic timer runs there as the fallback for
// wake-ups that could not be posted. RegistrarWakeTarget is the host's: the registrar's task poster
// and a timer on the engine's scheduler.
//
//     RegistrarWakeTarget target(registrar);
//     if (!target.postWake([link] { ... })) wakePostFailed = true;     // any thread
//     target.startTimer(50ms, [link] { ... });                         // platform thread

#include <chrono>

#include "platform/async/timer.h"
#include "platform/async/unique_function.h"
#include "platform/engine/engine.h"

namespace vexo_webrtc {

class WakeTarget {
public:
    virtual ~WakeTarget() = default;
    // Any thread. False when the wake-up was refused (it then never runs).
    virtual bool postWake(vexo::async::Callback wake) = 0;
    // Platform thread. Runs tick every period until stopTimer or destruction; false when no timer
    // could be started.
    virtual bool startTimer(std::chrono::milliseconds period, vexo::async::UniqueFunction<void()> tick) = 0;
    virtual void stopTimer() = 0;
};

class RegistrarWakeTarget final : public WakeTarget {
public:
    explicit RegistrarWakeTarget(vexo::engine::PluginRegistrar &registrar) : registrar_(registrar) {}

    bool postWake(vexo::async::Callback wake) override { return registrar_.postTask(std::move(wake)); }
    bool startTimer(std::chrono::milliseconds period, vexo::async::UniqueFunction<void()> tick) override;
    void stopTimer() override { timer_.cancel(); }

private:
    vexo::engine::PluginRegistrar &registrar_;
    vexo::async::Timer timer_;
};

}  // namespace vexo_webrtc
