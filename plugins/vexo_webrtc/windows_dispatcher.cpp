#include "plugins/vexo_webrtc/windows_dispatcher.h"

#include <system_error>

#include "platform/errors/assert.h"

namespace vexo_webrtc {

WindowsDispatcher::WindowsDispatcher(Task notify) : notify_(std::move(notify)) {
    try {
        thread_ = std::thread([this] { run(); });
        started_ = true;
    } catch (const std::system_error &) {
        // No worker: the plugin answers every command as having no dispatcher.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
}

WindowsDispatcher::~WindowsDispatcher() {
    Stop(nullptr);
}

bool WindowsDispatcher::PostTask(Task task) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WindowsDispatcher::PostCompletion(Task completion) {
    {
        std::lock_guard guard(lock_);
        completions_.push_back(std::move(completion));
    }
    if (notify_) notify_();
}

void WindowsDispatcher::DrainCompletions(std::size_t limit) {
    for (std::size_t i = 0; i < limit; ++i) {
        Task completion;
        {
            std::lock_guard guard(lock_);
            if (completions_.empty()) return;
            completion = std::move(completions_.front());
            completions_.pop_front();
        }
        completion();
    }
}

void WindowsDispatcher::Stop(Task finalTask) {
    VEXO_ASSERT(!thread_.joinable() || thread_.get_id() != std::this_thread::get_id(), return );
    {
        std::lock_guard guard(lock_);
        if (!stopping_) {
            if (finalTask) tasks_.push_back(std::move(finalTask));
            stopping_ = true;
        }
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void WindowsDispatcher::run() {
    while (true) {
        Task task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return !tasks_.empty() || stopping_; });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // A task that throws loses only its own reply, which destruction then answers; the worker
        // must stay alive for every task behind it.
        try {
            task();
        } catch (...) {
        }
    }
}

}  // namespace vexo_webrtc
