#pragma once

// WindowsDispatcher: the plugin's one worker thread, on which every engine call is made, and the
// queue of completions it sends back to the platform thread. Tasks run one at a time in the order
// posted; after Stop the worker still runs every task queued before the final one, then the final
// one, then exits, and later tasks are refused. Completions wait until the platform thread drains
// them; notify runs after each one is queued (outside the lock) to wake that thread.
//
//     WindowsDispatcher dispatcher([this] { PostWake(); });
//     dispatcher.PostTask([this, id] { dispatcher.PostCompletion([this, id] { CompletePendingSuccess(id, 1);
//     }); }); dispatcher.DrainCompletions(64);        // platform thread dispatcher.Stop([this] {
//     destroyEngine(); });

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/async/unique_function.h"

namespace vexo_webrtc {

class WindowsDispatcher {
public:
    using Task = vexo::async::Callback;

    // Starts the worker thread; when the system refuses a thread, running() is false and every task
    // is refused.
    explicit WindowsDispatcher(Task notify);
    // Stops (without a final task) if Stop was not called; queued completions are released unrun.
    ~WindowsDispatcher();
    WindowsDispatcher(const WindowsDispatcher &) = delete;
    WindowsDispatcher &operator=(const WindowsDispatcher &) = delete;

    bool running() const { return started_; }
    // Any thread. False, and the task is dropped unrun, once stopping.
    bool PostTask(Task task);
    // Any thread (the worker and the engine's own threads).
    void PostCompletion(Task completion);
    // Platform thread: runs at most limit completions, each outside the lock.
    void DrainCompletions(std::size_t limit);
    // Platform thread, never the worker: queues finalTask behind the queued tasks (unless already
    // stopping), refuses later tasks and waits for the worker to finish.
    void Stop(Task finalTask);

private:
    void run();

    Task notify_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::deque<Task> completions_;
    bool stopping_ = false;
    bool started_ = false;
    std::thread thread_;
};

}  // namespace vexo_webrtc
