#pragma once

// Engine: where the application, the host and its plugins meet. It serves one BinaryMessenger pair:
// messenger() is the application's side, registrar().messenger() the side of the host and its
// plugins; what one side sends reaches the handlers of the other. Everything it delivers (messages,
// replies, posted tasks) runs on the engine's scheduler: the UI thread in the program, the test's
// FakeScheduler in tests. Native code on other threads reaches that thread only through
// PluginRegistrar::postTask() or a TaskPoster, which are thread-safe and drop tasks once the engine
// is gone. Destroying the engine destroys its plugins, newest first, then every handler.
//
//     engine::Engine engine(scheduler);
//     registerWindowPlugin(engine.registrar());            // installs its channel handlers
//     auto reply = engine::MethodChannel(engine.messenger(),
//     "vexo_notifications/window").invokeMethod("activate");

#include <memory>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/engine/binary_messenger.h"

namespace vexo::engine {

namespace detail {
class EngineCore;
}

// The base of what a plugin registers with the registrar, which then owns it.
class Plugin {
public:
    virtual ~Plugin() = default;
};

// A copyable, thread-safe way to run work on the engine's thread.
class TaskPoster {
public:
    explicit TaskPoster(std::shared_ptr<detail::EngineCore> core) : core_(std::move(core)) {}
    // False (and the task is dropped) once the engine is gone; the task also does not run if the
    // engine goes away before its turn.
    bool post(async::Callback task) const;

private:
    std::shared_ptr<detail::EngineCore> core_;
};

class PluginRegistrar {
public:
    explicit PluginRegistrar(std::shared_ptr<detail::EngineCore> core) : core_(std::move(core)) {}

    BinaryMessenger &messenger() const;
    bool postTask(async::Callback task) const { return taskPoster().post(std::move(task)); }
    TaskPoster taskPoster() const { return TaskPoster(core_); }
    // The engine's scheduler, for timers of the host's native code; use it on the engine's thread.
    async::Scheduler &scheduler() const;
    void addPlugin(std::unique_ptr<Plugin> plugin);

private:
    std::shared_ptr<detail::EngineCore> core_;
};

class Engine {
public:
    explicit Engine(async::Scheduler &scheduler = async::Scheduler::current());
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    BinaryMessenger &messenger() const;
    PluginRegistrar &registrar() { return registrar_; }
    async::Scheduler &scheduler() const;

private:
    std::shared_ptr<detail::EngineCore> core_;
    PluginRegistrar registrar_;
};

}  // namespace vexo::engine
