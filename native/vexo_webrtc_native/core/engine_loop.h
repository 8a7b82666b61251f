#pragma once

// One engine thread with its own GLib main context. Every task posted runs there, in posting
// order, never inside post(): webrtcbin answers promises and signals on threads of its own, and
// the engine hops back here before it touches any call. Tasks still queued when stop() has joined
// the thread never run; their captures are freed with the context.
//
//     EngineLoop loop;
//     loop.post([] { /* on the engine thread */ });
//     loop.invoke([] { /* runs there while the caller waits */ });

#include <functional>
#include <thread>

struct _GMainContext;
struct _GMainLoop;

namespace vexo_webrtc_native::core {

class EngineLoop {
public:
    EngineLoop();
    EngineLoop(const EngineLoop &) = delete;
    EngineLoop &operator=(const EngineLoop &) = delete;
    ~EngineLoop();

    void post(std::function<void()> task);
    // Runs `task` on the engine thread and returns once it has run (at once when called there).
    void invoke(const std::function<void()> &task);
    // Calls `task` on the engine thread every `millis` until it answers false or the loop stops.
    void every(unsigned millis, std::function<bool()> task);
    bool onLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    _GMainContext *context() const { return context_; }
    // Joins the thread; tasks still queued never run. Idempotent; not from the engine thread.
    void stop();

private:
    _GMainContext *context_;
    _GMainLoop *loop_;
    std::thread thread_;
};

}  // namespace vexo_webrtc_native::core
