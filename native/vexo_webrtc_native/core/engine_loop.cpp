#include "native/vexo_webrtc_native/core/engine_loop.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>

#include "native/vexo_webrtc_native/core/hand_over.h"

namespace vexo_webrtc_native::core {
namespace {

gboolean runOnce(gpointer data) {
    handOverAcquire(data);
    (*static_cast<std::function<void()> *>(data))();
    return G_SOURCE_REMOVE;
}

gboolean runRepeatedly(gpointer data) {
    handOverAcquire(data);
    return (*static_cast<std::function<bool()> *>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

EngineLoop::EngineLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

EngineLoop::~EngineLoop() {
    stop();
    g_main_loop_unref(loop_);
    // Sources still attached are destroyed here, which frees their tasks without running them.
    g_main_context_unref(context_);
}

void EngineLoop::post(std::function<void()> task) {
    // An idle source rather than g_main_context_invoke, which would run the task inline when the
    // caller is the engine thread itself.
    GSource *source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    auto *queued = new std::function<void()>(std::move(task));
    g_source_set_callback(source, runOnce, queued,
                          [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
    // The task and everything this thread did before it are the engine thread's once it runs.
    handOverRelease(queued);
    g_source_attach(source, context_);
    g_source_unref(source);
}

void EngineLoop::invoke(const std::function<void()> &task) {
    if (onLoopThread()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    post([&] {
        task();
        std::lock_guard lock(mutex);
        ran = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ran; });
}

void EngineLoop::every(unsigned millis, std::function<bool()> task) {
    GSource *source = g_timeout_source_new(millis);
    auto *queued = new std::function<bool()>(std::move(task));
    g_source_set_callback(source, runRepeatedly, queued,
                          [](gpointer data) { delete static_cast<std::function<bool()> *>(data); });
    handOverRelease(queued);
    g_source_attach(source, context_);
    g_source_unref(source);
}

void EngineLoop::stop() {
    if (!thread_.joinable()) return;
    GMainLoop *loop = loop_;
    post([loop] { g_main_loop_quit(loop); });
    thread_.join();
}

}  // namespace vexo_webrtc_native::core
