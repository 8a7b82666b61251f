#pragma once

// PluginHarness: the plugin registered on a real engine over a FakeScheduler on the test thread,
// with a ScriptedNativeEngine as its engine library and fixed clocks. The plugin's worker is a real
// thread, so waits for its replies are bounded by real time; the 50 ms timer runs on virtual time
// and moves only with advance(). Configure engine (and wakeTarget options) before start(): the
// start-up task runs at once.
//
//     PluginHarness h;
//     h.engine->createStatus = 6;
//     h.start();
//     vexo::value::MethodReply reply = h.call("backend.v1.describe");

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/async/fake_scheduler.h"
#include "platform/async/future.h"
#include "platform/engine/engine.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

namespace vexo_webrtc::testing {

// The host's wake target, which the test can make refuse wake-ups (a failed post).
class SwitchableWakeTarget final : public WakeTarget {
public:
    explicit SwitchableWakeTarget(vexo::engine::PluginRegistrar &registrar) : real_(registrar) {}

    bool postWake(vexo::async::Callback wake) override {
        if (refuse) {
            ++refused;
            return false;
        }
        ++posted;
        return real_.postWake(std::move(wake));
    }
    bool startTimer(std::chrono::milliseconds period, vexo::async::UniqueFunction<void()> tick) override {
        return real_.startTimer(period, std::move(tick));
    }
    void stopTimer() override { real_.stopTimer(); }

    std::atomic<bool> refuse{false};
    std::atomic<int> refused{0};
    std::atomic<int> posted{0};

private:
    RegistrarWakeTarget real_;
};

class FixedPluginClock final : public PluginClock {
public:
    std::int64_t monotonicMicros() const override { return monotonic; }
    std::int64_t wallClockMicros() const override { return wallClock; }
    std::atomic<std::int64_t> monotonic{5'000'000};
    std::atomic<std::int64_t> wallClock{1'704'067'200'000'000};
};

class PluginHarness {
public:
    PluginHarness();
    ~PluginHarness();

    // Registers the plugin; withView false gives it no wake target (a registrar without a view).
    void start(bool withView = true);
    // Destroys the engine and with it the plugin.
    void destroy();

    // Sends a method call; the reply arrives once the scheduler runs.
    vexo::async::Future<std::optional<QByteArray>> send(const QString &method,
                                                        vexo::value::Value arguments = {});
    // Runs the scheduler (virtual time standing still) until the reply is there, at most 10 s of
    // real time; std::nullopt when it did not come.
    std::optional<vexo::value::MethodReply> wait(vexo::async::Future<std::optional<QByteArray>> &reply);
    // Runs the scheduler until the condition holds, at most the bound in real time.
    bool runUntil(const std::function<bool()> &condition,
                  std::chrono::milliseconds bound = std::chrono::milliseconds(10000));
    // send and wait; a reply that does not come fails the test and reads as not implemented.
    vexo::value::MethodReply call(const QString &method, vexo::value::Value arguments = {});
    // Only the success result of call(); other replies fail the test.
    vexo::value::Value result(const QString &method, vexo::value::Value arguments = {});

    // The envelope of every versioned request.
    static vexo::value::Value envelope(qint64 requestId = 1, qint64 timeoutMicros = 10'000'000);

    vexo::async::FakeScheduler scheduler;
    bool deferEngineStart = false;  // read by start()
    std::shared_ptr<ScriptedNativeEngine> engine = std::make_shared<ScriptedNativeEngine>();
    std::shared_ptr<FixedPluginClock> clock = std::make_shared<FixedPluginClock>();
    std::unique_ptr<vexo::engine::Engine> host;
    SwitchableWakeTarget *wakeTarget = nullptr;  // owned by the plugin
    VexoWebRtcPlugin *plugin = nullptr;          // owned by the engine
};

}  // namespace vexo_webrtc::testing
